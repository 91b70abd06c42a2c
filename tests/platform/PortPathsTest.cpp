// COM1..COM4 device paths: defaults, the profile value "Ports" and the --port arguments.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PortPaths.h"
#include "platform/testing/MemoryProfileStore.h"

namespace vq::platform {
namespace {

// Ports count from 0 here but from 1 in the text formats, so four[1] is the path that "2=PATH"
// sets. The vector must hold at least kSerialPortCount entries, because operator[] does not check.
PortPaths pathsOf(std::vector<std::string> four) {
  PortPaths p;
  for (int i = 0; i < kSerialPortCount; ++i) p.setPath(i, four[static_cast<std::size_t>(i)]);
  return p;
}

TEST(PortPaths, DefaultsAreTheFirstFourSerialPorts) {
  const PortPaths p;
  EXPECT_EQ(p.path(0), "/dev/ttyS0");
  EXPECT_EQ(p.path(3), "/dev/ttyS3");
  // An index just outside 0 to 3, on either side, yields an empty string.
  EXPECT_EQ(p.path(4), "");
  EXPECT_EQ(p.path(-1), "");
  testing::MemoryProfileStore empty;
  // The old text must be gone after a load with nothing to complain about, so a caller may reuse
  // one string.
  std::string error = "stale";
  EXPECT_EQ(loadPortPaths(empty, Language::English, error), PortPaths());
  EXPECT_EQ(error, "");
}

TEST(PortPaths, ProfileRoundTripKeepsEveryByteAndLeavesTheOtherValues) {
  const PortPaths wanted = pathsOf({
      "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
      "/tmp/my ports;1=odd%name=",  // the format's own characters
      "/dev/\xE4ger\"\\,#\n\t",     // non-ASCII, quotes, INI specials, control bytes
      "/dev/ttyUSB0",
  });
  testing::MemoryProfileStore store;
  const std::string daten = "1E23450  1000   1.0 10    5000";
  store.seed("Orbanel", "Daten", daten);
  store.seed("Orbanel", "Fenster", "   0   0 100 100");
  store.seed("Orbanel", "Kurve0", "");
  ASSERT_TRUE(savePortPaths(store, wanted));

  const std::string stored = *store.value("Orbanel", "Ports");
  for (unsigned char c : stored) {
    // The range starts just above the space (0x20), so the space in "my ports" has to be stored
    // escaped, as do the control bytes and the 0xE4 byte.
    EXPECT_TRUE(c >= 0x21 && c <= 0x7E && c != ',' && c != '"' && c != '\\') << int(c);
  }
  // These 33 characters are "1=" and the first 31 of the path: letters, digits, '/', '-' and '_'
  // are stored as they stand, and port 1 comes first.
  EXPECT_EQ(stored.substr(0, 33), "1=/dev/serial/by-id/usb-FTDI_FT23");
  std::string error;
  EXPECT_EQ(loadPortPaths(store, Language::German, error), wanted);
  EXPECT_EQ(error, "");
  EXPECT_EQ(*store.value("Orbanel", "Daten"), daten);
  EXPECT_EQ(*store.value("Orbanel", "Fenster"), "   0   0 100 100");
  EXPECT_EQ(*store.value("Orbanel", "Kurve0"), "");
  // Three seeded values plus "Ports" make four, so saving adds a single entry.
  EXPECT_EQ(store.values().size(), 4u);
}

TEST(PortPaths, UnusableProfileEntriesKeepTheDefaultAndAreNamed) {
  struct Case {
    const char* value;
    PortPaths expected;
    const char* named;  // the entry the error text must quote; "" for no error
  };
  // Entries are judged one by one: "5=/dev/ttyUSB0;2=/dev/x" reports the first and still sets port
  // 2. Empty entries between semicolons pass silently, and of two entries for one port the later
  // wins. "%4" is cut short, "%zz" is not hexadecimal and "%00" would put a NUL into the path, so
  // each of these leaves port 1 at its default.
  const Case cases[] = {
      {"2=/dev/ttyUSB0", pathsOf({"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyS2", "/dev/ttyS3"}), ""},
      {";;4=/dev/ttyACM0;", pathsOf({"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyACM0"}),
       ""},
      {"1=/dev/a;1=/dev/b", pathsOf({"/dev/b", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"}), ""},
      {"5=/dev/ttyUSB0;2=/dev/x", pathsOf({"/dev/ttyS0", "/dev/x", "/dev/ttyS2", "/dev/ttyS3"}),
       "5=/dev/ttyUSB0"},
      {"0=/dev/x", PortPaths(), "0=/dev/x"},
      {"12=/dev/x", PortPaths(), "12=/dev/x"},
      {"1:/dev/x", PortPaths(), "1:/dev/x"},
      {"1=", PortPaths(), "1="},
      {"1=/dev/bad%4", PortPaths(), "1=/dev/bad%4"},
      {"1=/dev/bad%zz", PortPaths(), "1=/dev/bad%zz"},
      {"1=/dev/nul%00", PortPaths(), "1=/dev/nul%00"},
      {"garbage", PortPaths(), "garbage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string error;
    EXPECT_EQ(decodePortPaths(c.value, Language::English, error), c.expected);
    if (*c.named == '\0') {
      EXPECT_EQ(error, "");
    } else {
      // The entry is quoted as it was stored, with its escapes undecoded.
      EXPECT_NE(error.find(std::string("\"") + c.named + "\""), std::string::npos) << error;
      EXPECT_NE(error.find("Ports"), std::string::npos) << error;
    }
  }
  // Port 9 does not exist, which is enough to produce a message; one German word shows that the
  // language argument is followed.
  std::string german;
  decodePortPaths("9=x", Language::German, german);
  EXPECT_NE(german.find("übergangen"), std::string::npos) << german;
}

TEST(PortPaths, PortArguments) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    PortPaths expected;
    std::vector<std::string> others;
  };
  const PortPaths usb1 = pathsOf({"/dev/ttyS0", "/dev/ttyUSB1", "/dev/ttyS2", "/dev/ttyS3"});
  // Both spellings are covered, "--port N=PATH" and "--port=N=PATH". Only the first '=' after the
  // number separates, so "4=/b=c d" gives port 4 the path "/b=c d". "--port=" has an empty value
  // and does not take the next argument as its own.
  const Case cases[] = {
      {{"--port", "2=/dev/ttyUSB1"}, true, usb1, {}},
      {{"--port=2=/dev/ttyUSB1", "-platform", "offscreen"}, true, usb1, {"-platform", "offscreen"}},
      {{"x", "--port", "1=/a", "--port", "4=/b=c d", "y"},
       true,
       pathsOf({"/a", "/dev/ttyS1", "/dev/ttyS2", "/b=c d"}),
       {"x", "y"}},
      {{}, true, PortPaths(), {}},
      {{"--port"}, false, PortPaths(), {}},
      {{"--port", "5=/dev/x"}, false, PortPaths(), {}},
      {{"--port", "0=/dev/x"}, false, PortPaths(), {}},
      {{"--port", "x=/dev/x"}, false, PortPaths(), {}},
      {{"--port", "1="}, false, PortPaths(), {}},
      {{"--port", "/dev/ttyUSB0"}, false, PortPaths(), {}},
      {{"--port=", "1=/dev/x"}, false, PortPaths(), {}},
      // A bad one after a good one: nothing is applied.
      {{"--port", "1=/dev/x", "--port", "7=/dev/y"}, false, PortPaths(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Each case starts from the defaults, so an expected PortPaths() in a failing case means that
    // the paths were left untouched.
    PortPaths paths;
    const PortArguments r = applyPortArguments(c.args, paths, Language::English);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(paths, c.expected);
    // The remaining arguments are compared only after success; for a failure the test fixes just
    // the unchanged paths and the message.
    if (c.ok) {
      EXPECT_EQ(r.others, c.others);
      EXPECT_EQ(r.error, "");
    } else {
      EXPECT_NE(r.error.find("N=PATH"), std::string::npos) << r.error;
      EXPECT_NE(r.error.find("1 to 4"), std::string::npos) << r.error;
    }
  }
  PortPaths paths;
  const PortArguments german = applyPortArguments({"--port", "9=/x"}, paths, Language::German);
  EXPECT_NE(german.error.find("\"9=/x\""), std::string::npos) << german.error;
  EXPECT_NE(german.error.find("von 1 bis 4"), std::string::npos) << german.error;
}

}  // namespace
}  // namespace vq::platform
