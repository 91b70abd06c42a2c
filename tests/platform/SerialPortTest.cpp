// The termios serial port against real pseudo-terminals. Times are checked only against bounds
// that hold on a loaded machine: at least 0.8 × the deadline, and well before several times it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/LineVariants.h"
#include "platform/PosixSerialPort.h"

namespace vq::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A pseudo-terminal pair; the port opens the slave by its path, the test plays the meter on the
// master.
struct Pty {
  int master = -1;
  std::string path;

  Pty() {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
      path = name;
      ::close(slave);
    }
  }
  ~Pty() { closeMaster(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  void closeMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }

  void send(std::string_view bytes) const {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    tcdrain(master);
  }

  // What the port wrote, as far as it arrives within `limit`.
  std::string receive(std::size_t count, std::chrono::milliseconds limit) const {
    std::string got;
    const auto end = Clock::now() + limit;
    while (got.size() < count && Clock::now() < end) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char c[256];
      const ssize_t n = ::read(master, c, std::min(sizeof c, count - got.size()));
      if (n <= 0) break;
      got.append(c, static_cast<std::size_t>(n));
    }
    return got;
  }

  termios lineSettings() const {
    termios t{};
    tcgetattr(master, &t);  // a master reports its slave's settings
    return t;
  }
};

// Waits (boundedly) until the port has taken in `count` bytes from the line.
bool queued(SerialPort& port, std::size_t count) {
  const auto end = Clock::now() + 5s;
  while (port.bytesInInputQueue() < count) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

LineSettings withTimeouts(ReadTimeouts read) {
  LineSettings s = lineSettingsFor(LineVariant::StartGdm705);
  s.timeouts = {read, {}};
  return s;
}

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(pty.path.empty()) << "openpty failed"; }

  std::shared_ptr<SerialPort> openConfigured(const LineSettings& settings) {
    PortOpenResult opened = openPort(pty.path);
    EXPECT_NE(opened.port, nullptr) << "errno " << opened.error.number;
    if (!opened.port) return nullptr;
    const ConfigureResult r = opened.port->configure(settings);
    EXPECT_TRUE(r.ok()) << "step " << static_cast<int>(r.failedStep) << " errno " << r.error;
    return opened.port;
  }

  std::string readAll(SerialPort& port, std::size_t count, IoResult* outcome = nullptr) {
    std::vector<uint8_t> buf(count);
    const IoResult r = port.read(buf.data(), count);
    if (outcome) *outcome = r;
    return std::string(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(r.count));
  }

  Pty pty;
};

// ---- configuration ---------------------------------------------------------------------------

TEST_F(SerialPortTest, EveryLineVariantConfiguresAPtyWithoutModemLines) {
  struct Case {
    LineVariant variant;
    speed_t speed;
    bool twoStopBits;
    uint8_t eventChar;
  };
  const Case cases[] = {
      {LineVariant::StartMetrixVc506, B1200, true, 0x0D},
      {LineVariant::StartGdm705, B9600, false, 0x03},
      {LineVariant::Detect1200, B1200, true, 0x0D},
      {LineVariant::DetectGdm705, B9600, false, 0x03},
      {LineVariant::Graphics, B9600, false, 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.variant));
    auto port = openConfigured(lineSettingsFor(c.variant));
    ASSERT_NE(port, nullptr);
    const termios t = pty.lineSettings();
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
    // A pseudo-terminal always reports 8 data bits, so the data bits cannot be seen here.
    EXPECT_EQ(t.c_cflag & (PARENB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INPCK | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);

    // The variant's event character ends a wait; the others do not.
    const char others[] = {0x0D, 0x03, 0x02};
    for (char o : others) {
      if (static_cast<uint8_t>(o) != c.eventChar) pty.send(std::string(1, o));
    }
    EXPECT_EQ(port->waitForEventChar(50ms).status, IoStatus::TimedOut);
    pty.send(std::string(1, static_cast<char>(c.eventChar)));
    EXPECT_EQ(port->waitForEventChar(5000ms).status, IoStatus::Complete);
    EXPECT_EQ(port->setDtr(true), 0);
    EXPECT_EQ(port->setRts(false), 0);
    EXPECT_EQ(port->clearBreak(), 0);
    port->close();
  }
}

TEST_F(SerialPortTest, UnusableSettingsFailAtTheirStep) {
  const LineSettings good = lineSettingsFor(LineVariant::StartMetrixVc506);
  struct Case {
    const char* name;
    LineSettings settings;
    ConfigureStep step;
  };
  std::vector<Case> cases;
  cases.push_back({"baud", good, ConfigureStep::LineOptions});
  cases.back().settings.profile.baud = 1234;
  cases.push_back({"data bits", good, ConfigureStep::LineOptions});
  cases.back().settings.profile.dataBits = 9;
  cases.push_back({"stop bits", good, ConfigureStep::LineOptions});
  cases.back().settings.profile.stopBits = 3;
  cases.push_back({"input queue", good, ConfigureStep::QueueSizes});
  cases.back().settings.inQueueSize = 0;
  cases.push_back({"output queue", good, ConfigureStep::QueueSizes});
  cases.back().settings.outQueueSize = 0;

  PortOpenResult opened = openPort(pty.path);
  ASSERT_NE(opened.port, nullptr);
  const termios before = pty.lineSettings();
  ASSERT_NE(cfgetospeed(&before), static_cast<speed_t>(B1200));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConfigureResult r = opened.port->configure(c.settings);
    EXPECT_EQ(r.failedStep, c.step);
    EXPECT_EQ(r.error, EINVAL);
    // A refused profile leaves the line as it was; later steps come after the profile is set.
    const termios after = pty.lineSettings();
    EXPECT_EQ(cfgetospeed(&after),
              c.step == ConfigureStep::LineOptions ? cfgetospeed(&before) : B1200);
  }
  // And the same port configures fine again afterwards.
  EXPECT_TRUE(opened.port->configure(good).ok());
  EXPECT_TRUE(opened.port->configure(good).ok());
}

TEST_F(SerialPortTest, CloseRestoresTheOriginalSettings) {
  termios t = pty.lineSettings();
  t.c_lflag |= ICANON | ECHO;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  ASSERT_EQ(tcsetattr(pty.master, TCSANOW, &t), 0);

  auto port = openConfigured(lineSettingsFor(LineVariant::StartMetrixVc506));
  ASSERT_NE(port, nullptr);
  const termios configured = pty.lineSettings();
  ASSERT_EQ(cfgetospeed(&configured), static_cast<speed_t>(B1200));
  port->close();

  const termios after = pty.lineSettings();
  EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B38400));
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  // Released: the next open gets it again.
  EXPECT_NE(openPort(pty.path).port, nullptr);
}

// ---- reads and writes ------------------------------------------------------------------------

TEST_F(SerialPortTest, ReadTimeoutRules) {
  struct Case {
    const char* name;
    ReadTimeouts rules;
    const char* waiting;  // bytes on the line before the read
    std::size_t count;
    IoStatus status;
    std::size_t got;
    long long deadlineMs;  // 0: returns at once
  };
  const Case cases[] = {
      {"total constant", {0, 0, 300}, "", 4, IoStatus::TimedOut, 0, 300},
      {"total multiplier", {0, 100, 0}, "", 3, IoStatus::TimedOut, 0, 300},
      {"multiplier plus constant", {0, 50, 100}, "", 4, IoStatus::TimedOut, 0, 300},
      {"multiplier counts bytes requested", {0, 100, 0}, "ab", 3, IoStatus::TimedOut, 2, 300},
      {"interval waits for the first byte", {100, 0, 400}, "", 4, IoStatus::TimedOut, 0, 400},
      {"interval ends the read after a gap", {100, 0, 0}, "abc", 10, IoStatus::TimedOut, 3, 100},
      {"interval before the total", {100, 0, 2000}, "abc", 10, IoStatus::TimedOut, 3, 100},
      {"total before the interval", {2000, 0, 300}, "abc", 10, IoStatus::TimedOut, 3, 300},
      {"requested count", {0, 0, 0}, "abcde", 5, IoStatus::Complete, 5, 0},
      {"return at once, nothing waiting", {kMaxDword, 0, 0}, "", 10, IoStatus::TimedOut, 0, 0},
      {"return at once with what waits", {kMaxDword, 0, 0}, "abc", 10, IoStatus::TimedOut, 3, 0},
      {"first-byte wait, nothing comes",
       {kMaxDword, kMaxDword, 300},
       "",
       10,
       IoStatus::TimedOut,
       0,
       300},
      {"first-byte wait with bytes waiting",
       {kMaxDword, kMaxDword, 3000},
       "abc",
       10,
       IoStatus::TimedOut,
       3,
       0},
      {"first-byte wait, enough waiting",
       {kMaxDword, kMaxDword, 3000},
       "abc",
       2,
       IoStatus::Complete,
       2,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto port = openConfigured(withTimeouts(c.rules));
    ASSERT_NE(port, nullptr);
    pty.send(c.waiting);
    ASSERT_TRUE(queued(*port, std::string_view(c.waiting).size()));
    IoResult r;
    const auto start = Clock::now();
    const std::string got = readAll(*port, c.count, &r);
    const long long took = msSince(start);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(got, std::string(c.waiting).substr(0, c.got));
    EXPECT_GE(took, c.deadlineMs * 8 / 10);
    EXPECT_LT(took, std::max(c.deadlineMs * 5, 1000ll));
    port->close();
  }
}

TEST_F(SerialPortTest, BytesArrivingDuringARead) {
  struct Case {
    const char* name;
    ReadTimeouts rules;
    std::size_t count;
    std::chrono::milliseconds gap;  // between the bytes sent
    std::size_t expected;
    IoStatus status;
    long long returnsBeforeMs;
  };
  const Case cases[] = {
      // Each byte restarts the interval: six bytes 50 ms apart all belong to one read.
      {"interval restarts per byte", {400, 0, 0}, 6, 50ms, 6, IoStatus::Complete, 3000},
      // The first byte ends the wait long before the constant.
      {"first byte ends the first-byte wait",
       {kMaxDword, kMaxDword, 5000},
       10,
       200ms,
       1,
       IoStatus::TimedOut,
       2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto port = openConfigured(withTimeouts(c.rules));
    ASSERT_NE(port, nullptr);
    std::thread meter([&] {
      for (std::size_t i = 0; i < c.expected; ++i) {
        std::this_thread::sleep_for(c.gap);
        pty.send(std::string(1, static_cast<char>('a' + i)));
      }
    });
    IoResult r;
    const auto start = Clock::now();
    const std::string got = readAll(*port, c.count, &r);
    const long long took = msSince(start);
    meter.join();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(got, std::string("abcdef").substr(0, c.expected));
    EXPECT_LT(took, c.returnsBeforeMs);
    port->close();
  }
}

// A meter at 1200 baud: a byte every 8.3 ms. The port sleeps through what it knows is still to
// come; what it hands over, and when a gap ends a read, must stay as if it looked at every byte.
TEST_F(SerialPortTest, AFrameAtTheLinesPace) {
  struct Case {
    const char* name;
    bool eventWait;          // waitForEventChar, else read(14) with the Metrix working time-outs
    std::size_t pauseAfter;  // bytes before a pause of 600 ms (0: none)
    std::size_t expected;    // bytes the read returns, or that are queued when the wait ends
    IoStatus status;
  };
  const Case cases[] = {
      {"a whole frame in one read", false, 0, 14, IoStatus::Complete},
      {"a pause above the gap ends the read", false, 5, 5, IoStatus::TimedOut},
      {"the event character ends the wait", true, 0, 14, IoStatus::Complete},
      {"a pause does not end the event-character wait", true, 5, 14, IoStatus::Complete},
  };
  const std::string frame = "DC -1.234  V \r";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineSettings settings = lineSettingsFor(LineVariant::StartMetrixVc506);
    settings.timeouts = {{150, 150, 650}, {150, 200}};
    auto port = openConfigured(settings);
    ASSERT_NE(port, nullptr);
    port->drainInput();  // what an earlier case's meter sent after its read
    std::thread meter([&] {
      for (std::size_t i = 0; i < frame.size(); ++i) {
        pty.send(frame.substr(i, 1));
        std::this_thread::sleep_for(i + 1 == c.pauseAfter ? 600ms : 8333us);
      }
    });
    IoResult r;
    std::string got;
    if (c.eventWait) {
      r = port->waitForEventChar(SerialPort::kNoLimit);
      got = readAll(*port, port->bytesInInputQueue());
    } else {
      got = readAll(*port, frame.size(), &r);
    }
    meter.join();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(got, frame.substr(0, c.expected));
    port->close();
  }
}

// Lines of changing length at the line's pace, one after the other: each ends its wait, with
// every byte of it queued and nothing of the next.
TEST_F(SerialPortTest, EventWaitsOnLinesOfChangingLength) {
  LineSettings settings = lineSettingsFor(LineVariant::StartMetrixVc506);
  settings.timeouts = {{kMaxDword, kMaxDword, 50}, {150, 200}};
  auto port = openConfigured(settings);
  ASSERT_NE(port, nullptr);
  port->drainInput();
  for (const std::string line : {"DC -1.234  V \r", "OL V\r", "AC  12.345 mV  extra\r", "\r"}) {
    SCOPED_TRACE(line);
    std::thread meter([&] {
      for (char c : line) {
        pty.send(std::string(1, c));
        std::this_thread::sleep_for(8333us);
      }
    });
    const IoResult r = port->waitForEventChar(SerialPort::kNoLimit);
    meter.join();
    EXPECT_EQ(r.status, IoStatus::Complete);
    EXPECT_EQ(readAll(*port, port->bytesInInputQueue()), line);
  }
  port->close();
}

// Released at once also while a read sleeps through the rest of a frame that has begun, and a
// wait for the end character of a line that has begun.
TEST_F(SerialPortTest, InterruptReleasesAReadInTheMiddleOfAFrame) {
  for (bool eventWait : {false, true}) {
    SCOPED_TRACE(eventWait ? "event-character wait" : "read");
    LineSettings settings = lineSettingsFor(LineVariant::StartMetrixVc506);
    settings.profile.baud = 300;  // 33 ms a character: a long sleep after the first
    settings.timeouts = {{5000, 0, 0}, {150, 200}};  // a gap of 5 s, no total
    auto port = openConfigured(settings);
    ASSERT_NE(port, nullptr);
    auto blocked = std::async(std::launch::async, [&] {
      if (eventWait) return port->waitForEventChar(SerialPort::kNoLimit);
      uint8_t b[200];
      return port->read(b, sizeof b);
    });
    pty.send("D");
    ASSERT_EQ(blocked.wait_for(300ms), std::future_status::timeout) << "did not wait";
    const auto start = Clock::now();
    port->interrupt();
    ASSERT_EQ(blocked.wait_for(5s), std::future_status::ready);
    EXPECT_LT(msSince(start), 1000);
    EXPECT_EQ(blocked.get().status, IoStatus::Interrupted);
    port->close();
  }
}

TEST_F(SerialPortTest, UnreadBytesStayQueuedInOrder) {
  auto port = openConfigured(withTimeouts({0, 0, 0}));
  ASSERT_NE(port, nullptr);
  pty.send("0123456789");
  IoResult r;
  EXPECT_EQ(readAll(*port, 4, &r), "0123");
  EXPECT_EQ(r.status, IoStatus::Complete);
  ASSERT_TRUE(queued(*port, 6));
  EXPECT_EQ(port->bytesInInputQueue(), 6u);
  pty.send("AB");
  EXPECT_EQ(readAll(*port, 8, &r), "456789AB");
  EXPECT_EQ(port->bytesInInputQueue(), 0u);
}

TEST_F(SerialPortTest, DrainDiscardsEverythingReceived) {
  auto port = openConfigured(withTimeouts({kMaxDword, 0, 0}));
  ASSERT_NE(port, nullptr);
  pty.send("old\x03 bytes");
  pty.send("more");
  ASSERT_TRUE(queued(*port, 14));
  EXPECT_EQ(port->drainInput(), 0);
  EXPECT_EQ(port->bytesInInputQueue(), 0u);
  EXPECT_EQ(readAll(*port, 20), "");
  // The discarded event character does not count either.
  EXPECT_EQ(port->waitForEventChar(50ms).status, IoStatus::TimedOut);
  pty.send("new");
  ASSERT_TRUE(queued(*port, 3));
  EXPECT_EQ(readAll(*port, 20), "new");
}

TEST_F(SerialPortTest, WriteReachesTheLine) {
  auto port = openConfigured(lineSettingsFor(LineVariant::StartMetrixVc506));
  ASSERT_NE(port, nullptr);
  const uint8_t poll[] = {'D'};
  const IoResult r = port->write(poll, 1);
  EXPECT_EQ(r.status, IoStatus::Complete);
  EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(pty.receive(1, 2000ms), "D");
}

TEST_F(SerialPortTest, WriteGivesUpAfterItsTimeout) {
  LineSettings s = lineSettingsFor(LineVariant::StartMetrixVc506);
  s.timeouts.write = {0, 300};
  auto port = openConfigured(s);
  ASSERT_NE(port, nullptr);
  // Nobody reads the master: the line fills up.
  const std::vector<uint8_t> block(1 << 20, 'x');
  const auto start = Clock::now();
  const IoResult r = port->write(block.data(), block.size());
  const long long took = msSince(start);
  EXPECT_EQ(r.status, IoStatus::TimedOut);
  EXPECT_GT(r.count, 0u);
  EXPECT_LT(r.count, block.size());
  EXPECT_GE(took, 240);
  EXPECT_LT(took, 1500);
}

// ---- event character -------------------------------------------------------------------------

TEST_F(SerialPortTest, EventCharacterWait) {
  auto port = openConfigured(lineSettingsFor(LineVariant::StartMetrixVc506));  // CR
  ASSERT_NE(port, nullptr);
  port->watchEventChar();

  pty.send("abc");
  const auto start = Clock::now();
  EXPECT_EQ(port->waitForEventChar(200ms).status, IoStatus::TimedOut);
  EXPECT_GE(msSince(start), 160);
  EXPECT_EQ(port->bytesInInputQueue(), 3u);

  pty.send("d\r");
  EXPECT_EQ(port->waitForEventChar(5000ms).status, IoStatus::Complete);
  EXPECT_EQ(port->bytesInInputQueue(), 5u) << "the wait leaves the bytes queued";
  EXPECT_EQ(port->waitForEventChar(50ms).status, IoStatus::TimedOut) << "reported once";

  // Two frames before one wait: the wait reports one event, not one per frame.
  pty.send("x\ry\r");
  EXPECT_EQ(port->waitForEventChar(5000ms).status, IoStatus::Complete);
  EXPECT_EQ(port->waitForEventChar(50ms).status, IoStatus::TimedOut);

  // Arrived (and queued) before the wait began: still counts.
  pty.send("z\r");
  ASSERT_TRUE(queued(*port, 11));
  EXPECT_EQ(port->waitForEventChar(0ms).status, IoStatus::Complete);

  // watchEventChar forgets an earlier one.
  pty.send("\r");
  ASSERT_TRUE(queued(*port, 12));
  port->watchEventChar();
  EXPECT_EQ(port->waitForEventChar(50ms).status, IoStatus::TimedOut);

  // A wait without limit returns when the character comes.
  std::thread meter([&] {
    std::this_thread::sleep_for(100ms);
    pty.send("\r");
  });
  EXPECT_EQ(port->waitForEventChar(SerialPort::kNoLimit).status, IoStatus::Complete);
  meter.join();
}

// ---- interruption, hang-up and close ---------------------------------------------------------

TEST_F(SerialPortTest, InterruptReleasesEveryBlockedCallPromptly) {
  using Call = IoResult (*)(SerialPort&);
  struct Case {
    const char* name;
    Call call;
  };
  const Case cases[] = {
      {"read without time-outs",
       [](SerialPort& p) {
         uint8_t b[4];
         return p.read(b, sizeof b);
       }},
      {"event-character wait",
       [](SerialPort& p) { return p.waitForEventChar(SerialPort::kNoLimit); }},
      {"write to a full line",
       [](SerialPort& p) {
         const std::vector<uint8_t> block(1 << 20, 'x');
         return p.write(block.data(), block.size());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto port = openConfigured(withTimeouts({0, 0, 0}));  // no limits anywhere
    ASSERT_NE(port, nullptr);
    auto blocked = std::async(std::launch::async, c.call, std::ref(*port));
    ASSERT_EQ(blocked.wait_for(200ms), std::future_status::timeout) << "did not block";
    const auto start = Clock::now();
    port->interrupt();
    ASSERT_EQ(blocked.wait_for(5s), std::future_status::ready);
    EXPECT_LT(msSince(start), 2000);
    EXPECT_EQ(blocked.get().status, IoStatus::Interrupted);
    // It stays interrupted: the next call does not block either.
    EXPECT_EQ(c.call(*port).status, IoStatus::Interrupted);
    port->close();
  }
}

TEST_F(SerialPortTest, CloseWaitsForTheReaderAndTheDescriptorIsNotReusedUnderIt) {
  auto port = openConfigured(withTimeouts({0, 0, 0}));
  ASSERT_NE(port, nullptr);
  std::promise<void> readAgain;
  auto reader = std::async(std::launch::async, [&] {
    uint8_t b[8];
    std::vector<IoResult> results;
    results.push_back(port->read(b, sizeof b));
    readAgain.get_future().wait();
    results.push_back(port->read(b, sizeof b));
    results.push_back(port->waitForEventChar(SerialPort::kNoLimit));
    return results;
  });
  std::this_thread::sleep_for(100ms);
  port->close();

  // New descriptors now take the numbers that were freed; give them data.
  Pty stranger;
  ASSERT_FALSE(stranger.path.empty());
  const int strangerSlave = ::open(stranger.path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(strangerSlave, 0);
  termios raw{};
  tcgetattr(strangerSlave, &raw);
  cfmakeraw(&raw);
  tcsetattr(strangerSlave, TCSANOW, &raw);
  stranger.send("stranger\r");
  pty.send("old line\r");
  readAgain.set_value();

  ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
  const std::vector<IoResult> results = reader.get();
  EXPECT_EQ(results[0].status, IoStatus::Interrupted);
  EXPECT_EQ(results[0].count, 0u);
  for (std::size_t i = 1; i < results.size(); ++i) {
    EXPECT_EQ(results[i].status, IoStatus::Failed);
    EXPECT_EQ(results[i].error, EBADF);
    EXPECT_EQ(results[i].count, 0u);
  }
  const uint8_t d = 'D';
  EXPECT_EQ(port->write(&d, 1).error, EBADF);
  EXPECT_EQ(port->bytesInInputQueue(), 0u);
  ::close(strangerSlave);
}

TEST_F(SerialPortTest, AHungUpLineFailsInsteadOfBlocking) {
  using Call = IoResult (*)(SerialPort&);
  const Call calls[] = {
      [](SerialPort& p) {
        uint8_t b[4];
        return p.read(b, sizeof b);
      },
      [](SerialPort& p) { return p.waitForEventChar(SerialPort::kNoLimit); },
  };
  for (Call call : calls) {
    Pty line;
    PortOpenResult opened = openPort(line.path);
    ASSERT_NE(opened.port, nullptr);
    ASSERT_TRUE(opened.port->configure(withTimeouts({0, 0, 0})).ok());
    auto blocked = std::async(std::launch::async, call, std::ref(*opened.port));
    std::this_thread::sleep_for(100ms);
    line.closeMaster();  // the cable is pulled
    ASSERT_EQ(blocked.wait_for(5s), std::future_status::ready);
    const IoResult r = blocked.get();
    EXPECT_EQ(r.status, IoStatus::Failed);
    EXPECT_EQ(r.error, EIO);
  }
}

// ---- opening ---------------------------------------------------------------------------------

class TempFile {
 public:
  explicit TempFile(mode_t mode) {
    char name[] = "/tmp/vq-serial-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
      ::close(fd);
      path_ = name;
      chmod(name, mode);
    }
  }
  ~TempFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(SerialPortOpen, FailuresCarryTheSystemErrorItsCodeAndThePath) {
  struct Case {
    const char* name;
    std::string path;
    int error;
    ErrorCode code;
  };
  const TempFile notATty(0600);
  const std::string folder = ::testing::TempDir();
  const std::vector<Case> cases = {
      {"missing device", "/dev/vq-no-such-tty", ENOENT, ErrorCode::Missing},
      {"empty path", "", ENOENT, ErrorCode::Missing},
      {"plain file", notATty.path(), ENOTTY, ErrorCode::NotATerminal},
      {"folder", folder, EISDIR, ErrorCode::NotATerminal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PortOpenResult r = openPort(c.path);
    EXPECT_EQ(r.port, nullptr);
    EXPECT_EQ(r.error.number, c.error);
    EXPECT_EQ(r.error.code, c.code);
    EXPECT_EQ(r.error.context, c.path);
  }
}

TEST(SerialPortOpen, NoPermissionIsReportedAsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root is never refused access";
  const TempFile locked(0000);
  const PortOpenResult r = openPort(locked.path());
  EXPECT_EQ(r.port, nullptr);
  EXPECT_EQ(r.error.number, EACCES);
  EXPECT_EQ(r.error.code, ErrorCode::AccessDenied);
}

TEST(SerialPortOpen, AHeldDeviceIsReportedBusy) {
  Pty line;
  PortOpenResult first = openPort(line.path);
  ASSERT_NE(first.port, nullptr);
  const PortOpenResult second = openPort(line.path);
  EXPECT_EQ(second.port, nullptr);
  EXPECT_EQ(second.error.number, EBUSY);
  EXPECT_EQ(second.error.code, ErrorCode::Busy);
  // The refused open leaves the first one working.
  ASSERT_TRUE(first.port->configure(withTimeouts({kMaxDword, 0, 0})).ok());
  line.send("ok");
  ASSERT_TRUE(queued(*first.port, 2));
  uint8_t b[2];
  EXPECT_EQ(first.port->read(b, 2).count, 2u);
  first.port->close();
  EXPECT_NE(openPort(line.path).port, nullptr);
}

TEST(SerialPortOpen, ADeviceTakenExclusivelyByAnotherProgramIsBusy) {
  if (geteuid() == 0) GTEST_SKIP() << "root may open a device that another program holds exclusive";
  Pty line;
  const int other = ::open(line.path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(ioctl(other, TIOCEXCL), 0);
  const PortOpenResult r = openPort(line.path);
  EXPECT_EQ(r.port, nullptr);
  EXPECT_EQ(r.error.number, EBUSY);
  EXPECT_EQ(r.error.code, ErrorCode::Busy);
  ioctl(other, TIOCNXCL);
  ::close(other);
}

// A meter that sends its frames back to back at 1200 baud, as a streaming GDM 705 does at its
// speed. Each wait for the end character may sleep through the frame but must end with it: the
// reader then takes the whole frame and nothing of the next one, whose first byte is a
// character time behind. A frame with line noise before it is longer than the others; the frame
// after it must still end its wait on time.
TEST_F(SerialPortTest, BackToBackFramesEachEndTheirWait) {
  LineSettings settings = lineSettingsFor(LineVariant::StartMetrixVc506);
  settings.timeouts = {{kMaxDword, kMaxDword, 50}, {150, 200}};
  auto port = openConfigured(settings);
  ASSERT_NE(port, nullptr);
  port->drainInput();
  const std::string frame = "DC  0.420 V\r";
  const std::vector<std::string> frames = {
      frame, frame, frame, frame, "#%&noise/() of the line" + frame, frame, frame, frame};
  std::thread meter([&] {
    for (const std::string& f : frames) {
      for (char c : f) {
        pty.send(std::string(1, c));
        std::this_thread::sleep_for(8333us);
      }
    }
  });
  for (const std::string& f : frames) {
    SCOPED_TRACE(f);
    EXPECT_EQ(port->waitForEventChar(5s).status, IoStatus::Complete);
    EXPECT_EQ(readAll(*port, port->bytesInInputQueue()), f);
  }
  meter.join();
  port->close();
}

}  // namespace
}  // namespace vq::platform
