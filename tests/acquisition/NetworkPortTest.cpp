#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "acquisition/Connection.h"
#include "acquisition/DevicePortOpener.h"
#include "core/Catalogue.h"
#include "platform/PortPaths.h"
#include "sim/ScpiSimulator.h"

namespace vq {
namespace {

TEST(NetworkPort, TheOpenerConnectsATcpPathAndSaysWhyOneFails) {
  ScpiSimulator sim(ScpiSimOptions{});
  std::string error;
  ASSERT_TRUE(sim.start(error)) << error;
  const std::string good = sim.path();
  platform::PortPaths paths;
  paths.setPath(0, good);
  // 99999 is above 65535, the highest TCP port, so the address itself is rejected with 22
  // (EINVAL).
  paths.setPath(1, "tcp://127.0.0.1:99999");
  Catalogue catalogue;
  catalogue.applyLanguage(Language::English);
  const PortOpener open = devicePortOpener(paths, catalogue);

  std::string detail;
  const std::shared_ptr<platform::SerialPort> port = open(0, detail);
  ASSERT_TRUE(port) << detail;
  EXPECT_EQ(port->lostError(), 0);

  EXPECT_FALSE(open(1, detail));
  EXPECT_EQ(detail,
            "22\ntcp://127.0.0.1:99999 is no network address: write tcp://HOST or "
            "tcp://HOST:PORT.");

  sim.stop();  // nothing listens at its port any more
  EXPECT_FALSE(open(0, detail));
  EXPECT_EQ(detail, "111\n" + good +
                        ": nothing answers there. Is the instrument switched on, and is the port "
                        "right (5025 for SCPI)?");
  // The language changes after the opener was made, and the same opener must answer in German: it
  // consults the catalogue at each failure.
  catalogue.applyLanguage(Language::German);
  EXPECT_FALSE(open(0, detail));
  EXPECT_EQ(detail.substr(0, 4), "111\n");
  EXPECT_NE(detail.find("dort antwortet nichts"), std::string::npos) << detail;
}

TEST(NetworkPort, UnreachableAndUnknownHostsHaveTheirTexts) {
  const struct {
    int number;
    const char* text;
  } cases[] = {
      {ETIMEDOUT, "tcp://10.0.0.9 cannot be reached in time: check the address and the network."},
      {EHOSTUNREACH,
       "tcp://10.0.0.9 cannot be reached in time: check the address and the network."},
      {ENOENT, "The host of tcp://10.0.0.9 is not known."},
  };
  // ETIMEDOUT and EHOSTUNREACH share one text and differ only in the number in front.
  for (const auto& c : cases) {
    EXPECT_EQ(openErrorDetail(Language::English, platform::systemError(c.number, "tcp://10.0.0.9")),
              std::to_string(c.number) + "\n" + c.text);
  }
  // Any other failure keeps the number and what the system's code means.
  EXPECT_EQ(openErrorDetail(Language::English, platform::systemError(EMFILE, "tcp://10.0.0.9")),
            std::to_string(EMFILE));
}

}  // namespace
}  // namespace vq
