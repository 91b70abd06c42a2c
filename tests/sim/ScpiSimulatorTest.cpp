/*
 * Exercises the simulated SCPI meter at two levels. The first tests hand lines straight to
 * ScpiInstrument::handle() and compare the returned text, so no port or timing is involved. The
 * later ones start a ScpiSimulator, connect to its path() over TCP or a pseudo-terminal, and talk
 * to it as a client would: configured() prepares the port with LF as its event character, then
 * ask() sends a query and waits for that character. Option texts go through optionsOf() in both,
 * so the parser is used throughout.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "core/ScpiReading.h"
#include "platform/PosixSerialPort.h"
#include "platform/TcpPort.h"
#include "sim/ScpiInstrument.h"
#include "sim/ScpiSimulator.h"

namespace vq {
namespace {

using namespace std::chrono_literals;

// A text that does not parse is recorded as a failure, but the test goes on with whatever is in o.
ScpiSimOptions optionsOf(const std::string& text) {
  ScpiSimOptions o;
  std::string error;
  EXPECT_TRUE(parseScpiSimOptions(text, o, error)) << error;
  return o;
}

// The views point at string literals, which live as long as the program, so the static table can
// hold them without copies.
struct Exchange {
  std::string_view line;
  std::string_view answer;  // with its LF; empty for none
};

// Each case runs its lines on a fresh instrument, in order.
struct Dialogue {
  std::string_view name;
  std::string_view options;
  std::vector<Exchange> lines;
};

// Order within a row matters, since later answers depend on state left by earlier lines. In
// OverloadEverySecond, overload=2 lets reading 1 through and turns reading 2 into 9.9E+37. In the
// ramp row, an amplitude of 10 over a period of 10 readings rises by 1 each time: 0, then 1.
const Dialogue kDialogues[] = {
    {"Identity", "scpi:idn=ACME/DMM6500/42/1.2", {{"*IDN?", "ACME,DMM6500,42,1.2\n"}}},
    {"ReadInNr3", "scpi:value=1.25", {{"READ?", "+1.25000000E+00\n"}}},
    {"LongFormsAnyCase",
     "scpi:value=-0.5",
     {{":configure:voltage:dc 10", ""}, {"read?", "-5.00000000E-01\n"}}},
    {"NplcSetsTheDigits",
     "scpi:value=2",
     {{"VOLT:DC:NPLC 0.02", ""}, {"READ?", "+2.000000E+00\n"}}},
    {"InitiateThenFetch", "scpi:value=3", {{"INIT", ""}, {"FETC?", "+3.00000000E+00\n"}}},
    {"CompoundLine",
     "scpi:value=3",
     {{"INIT;FETC?;*IDN?", "+3.00000000E+00;Velquor,Simulated DMM,SIM0001,1.0\n"}}},
    {"FetchWithoutInitiateIsStale",
     "scpi",
     {{"FETC?", ""},
      {"SYST:ERR?", "-230,\"Data corrupt or stale\"\n"},
      {"SYST:ERR?", "+0,\"No error\"\n"}}},
    {"UndefinedHeaderQueued",
     "scpi",
     {{"MEAS:FOO?", ""}, {"SYSTem:ERRor?", "-113,\"Undefined header\"\n"}}},
    {"IllegalRange",
     "scpi",
     {{"CONF:VOLT:DC -3", ""}, {"SYST:ERR?", "-224,\"Illegal parameter value\"\n"}}},
    {"ClearStatusEmptiesTheQueue",
     "scpi",
     {{"BAD", ""}, {"*CLS", ""}, {"SYST:ERR?", "+0,\"No error\"\n"}}},
    {"FixedRangeOverload",
     "scpi:value=15",
     {{"CONF:VOLT:DC 10", ""},
      {"READ?", "+9.90000000E+37\n"},
      {"CONF:VOLT:DC AUTO", ""},
      {"READ?", "+1.50000000E+01\n"}}},
    {"OverloadEverySecond",
     "scpi:value=1,overload=2",
     {{"READ?", "+1.00000000E+00\n"}, {"READ?", "+9.90000000E+37\n"}}},
    {"RampFollowsTheReadings",
     "scpi:wave=ramp,value=0,amplitude=10,period=10",
     {{"READ?", "+0.00000000E+00\n"}, {"READ?", "+1.00000000E+00\n"}}},
    {"SilentAfterTheFirst",
     "scpi:value=1,silent=1",
     {{"READ?", "+1.00000000E+00\n"}, {"READ?", ""}}},
};

TEST(ScpiInstrument, AnswersEachLineOfTheDialogue) {
  for (const Dialogue& d : kDialogues) {
    // A new instrument for each row keeps queued errors, the chosen range and the reading count
    // from leaking into the next dialogue.
    ScpiInstrument meter(optionsOf(std::string(d.options)));
    for (const Exchange& e : d.lines)
      EXPECT_EQ(meter.handle(e.line).answer, e.answer) << d.name << ": " << e.line;
  }
}

// The queue holds 20 entries. Of 25 bad headers the first 19 stay as they were and the last place
// reports the overflow, so the reader learns that errors were lost.
TEST(ScpiInstrument, TheErrorQueueEndsWithAnOverflow) {
  ScpiInstrument meter(ScpiSimOptions{});
  for (int i = 0; i < 25; ++i) meter.handle("NOPE");
  EXPECT_EQ(meter.errorsQueued(), 20u);
  for (int i = 0; i < 19; ++i)
    EXPECT_EQ(meter.handle("SYST:ERR?").answer, "-113,\"Undefined header\"\n");
  EXPECT_EQ(meter.handle("SYST:ERR?").answer, "-350,\"Queue overflow\"\n");
}

TEST(ScpiInstrument, GarbageIsNoNumberAndCarriesNoLineEnd) {
  ScpiInstrument meter(optionsOf("scpi:value=1,garbage=1"));
  const std::string answer = meter.handle("READ?").answer;
  ASSERT_FALSE(answer.empty());
  // The only LF must be the last byte; one inside the garbage would make a reader that stops at LF
  // see two answers.
  EXPECT_EQ(answer.find('\n'), answer.size() - 1);
  // Cuts off the LF without copying; the view stays valid because answer outlives it.
  const std::string_view text(answer.data(), answer.size() - 1);
  EXPECT_EQ(
      scpi::readingOfAnswer(text, scpi::functionRow(scpi::Function::VoltDc), 2000000, {}).answer,
      scpi::Answer::NoNumber);
}

TEST(ScpiSimOptions, RefusesWhatItDoesNotKnow) {
  const char* bad[] = {"metrix35",     "scpi:function=ohm",   "scpi:port=70000",
                       "scpi:on=usb",  "scpi:colour=red",     "scpi:delay=x",
                       "scpi:idn=a;b", "scpi:value=1,value=2"};
  for (const char* text : bad) {
    ScpiSimOptions o;
    // 77 is a marker set before the parse: a refused text must leave it in place.
    o.delayMs = 77;
    std::string error;
    EXPECT_FALSE(parseScpiSimOptions(text, o, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(o.delayMs, 77) << text;
  }
}

// One query over a real connection, and its answer up to the LF.
std::string ask(platform::SerialPort& port, std::string_view query) {
  // The watch is set before the query is written, so that an answer arriving at once cannot slip
  // past it.
  port.watchEventChar();
  std::string line(query);
  line += '\n';
  if (port.write(reinterpret_cast<const uint8_t*>(line.data()), line.size()).status !=
      platform::IoStatus::Complete)
    return "(write failed)";
  if (port.waitForEventChar(3s).status != platform::IoStatus::Complete) return "(no answer)";
  // An answer longer than 128 bytes would come back cut.
  uint8_t buffer[128];
  const platform::IoResult r = port.read(buffer, sizeof buffer);
  return std::string(reinterpret_cast<char*>(buffer), r.count);
}

// Gives nullptr when the open failed, so callers assert on the result before using it.
std::shared_ptr<platform::SerialPort> configured(platform::PortOpenResult r) {
  EXPECT_TRUE(r.port) << r.error.number;
  if (!r.port) return nullptr;
  platform::LineSettings s;
  // ask() depends on this: the LF that ends an answer is the event it waits for.
  s.eventChar = '\n';
  s.timeouts = {{0, 0, 50}, {0, 500}};
  EXPECT_TRUE(r.port->configure(s).ok());
  return r.port;
}

TEST(ScpiSimulator, ServesOnALoopbackPortAndOnAPseudoTerminal) {
  for (const char* where : {"tcp", "pty"}) {
    // Declared before the port, so the port is closed first and the simulator goes last.
    ScpiSimulator sim(optionsOf(std::string("scpi:value=4.5,on=") + where));
    std::string error;
    ASSERT_TRUE(sim.start(error)) << error;
    auto port = configured(std::string(where) == "tcp" ? platform::openTcpPort(sim.path())
                                                       : platform::openPort(sim.path()));
    ASSERT_TRUE(port) << where;
    EXPECT_EQ(ask(*port, "*IDN?"), "Velquor,Simulated DMM,SIM0001,1.0\n") << where;
    EXPECT_EQ(ask(*port, "READ?"), "+4.50000000E+00\n") << where;
    // Only READ? counts as a reading; the identity query before it does not.
    EXPECT_EQ(sim.readings(), 1u) << where;
  }
}

// With drop=2 the first reading is answered and the second costs the connection. The simulator
// itself keeps running, so a new connect is served and counted as the second connection.
TEST(ScpiSimulator, ADroppedConnectionIsLostAndTheNextConnectWorks) {
  ScpiSimulator sim(optionsOf("scpi:value=1,drop=2"));
  std::string error;
  ASSERT_TRUE(sim.start(error)) << error;
  auto port = configured(platform::openTcpPort(sim.path()));
  ASSERT_TRUE(port);
  EXPECT_EQ(ask(*port, "READ?"), "+1.00000000E+00\n");
  EXPECT_EQ(ask(*port, "READ?"), "(no answer)");
  EXPECT_NE(port->lostError(), 0);
  EXPECT_EQ(sim.drops(), 1u);

  auto again = configured(platform::openTcpPort(sim.path()));
  ASSERT_TRUE(again);
  EXPECT_EQ(ask(*again, "READ?"), "+1.00000000E+00\n");
  EXPECT_EQ(sim.connections(), 2u);
}

TEST(ScpiSimulator, ASlowAnswerComesAfterItsDelay) {
  ScpiSimulator sim(optionsOf("scpi:value=1,slow=1,slowms=150"));
  std::string error;
  ASSERT_TRUE(sim.start(error)) << error;
  auto port = configured(platform::openTcpPort(sim.path()));
  ASSERT_TRUE(port);
  // The clock starts before the query is sent and only a lower bound is checked, so a busy machine
  // cannot fail the test.
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(ask(*port, "READ?"), "+1.00000000E+00\n");
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 150ms);
}

}  // namespace
}  // namespace vq
