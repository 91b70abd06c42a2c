// Broker URLs as the command line gives them: what each part becomes, and the texts that refuse
// the rest (a password in the URL above all).

#include <gtest/gtest.h>

#include "mqtt/MqttUrl.h"

namespace vq::mqtt {
namespace {

struct GoodUrl {
  const char* name;
  const char* text;
  bool tls;
  const char* user;
  const char* host;
  int port;
  const char* endpoint;
};

void PrintTo(const GoodUrl& c, std::ostream* os) { *os << c.name; }

class MqttUrlGood : public ::testing::TestWithParam<GoodUrl> {};

TEST_P(MqttUrlGood, ParsesIntoItsParts) {
  const GoodUrl& c = GetParam();
  std::string error;
  const std::optional<MqttUrl> url = parseMqttUrl(c.text, error);
  ASSERT_TRUE(url) << error;
  EXPECT_EQ(url->tls, c.tls);
  EXPECT_EQ(url->user, c.user);
  EXPECT_EQ(url->host, c.host);
  EXPECT_EQ(url->port, c.port);
  EXPECT_EQ(url->endpoint(), c.endpoint);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, MqttUrlGood,
    ::testing::Values(
        GoodUrl{"PlainDefaultPort", "mqtt://broker.lab", false, "", "broker.lab", 1883,
                "broker.lab:1883"},
        GoodUrl{"TlsDefaultPort", "mqtts://broker.lab/", true, "", "broker.lab", 8883,
                "broker.lab:8883"},
        GoodUrl{"UserAndPort", "mqtt://bench@10.0.0.7:11883", false, "bench", "10.0.0.7", 11883,
                "10.0.0.7:11883"},
        GoodUrl{"Ipv6", "mqtts://ops@[::1]:8884", true, "ops", "::1", 8884, "[::1]:8884"},
        GoodUrl{"TcpScheme", "tcp://broker.lab", false, "", "broker.lab", 1883, "broker.lab:1883"},
        GoodUrl{"SslSchemeInCapitals", "SSL://Broker.Lab", true, "", "broker.lab", 8883,
                "broker.lab:8883"},
        GoodUrl{"MixedCaseMqtts", "MqttS://b:9", true, "", "b", 9, "b:9"},
        GoodUrl{"PercentEscapedUser", "mqtt://lab%40home%2Fa@broker", false, "lab@home/a", "broker",
                1883, "broker:1883"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadUrl {
  const char* name;
  const char* text;
  const char* says;
};

void PrintTo(const BadUrl& c, std::ostream* os) { *os << c.name; }

class MqttUrlBad : public ::testing::TestWithParam<BadUrl> {};

TEST_P(MqttUrlBad, IsRefusedWithAReason) {
  std::string error;
  EXPECT_FALSE(parseMqttUrl(GetParam().text, error));
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, MqttUrlBad,
    ::testing::Values(BadUrl{"OtherScheme", "http://broker", "no broker URL"},
                      BadUrl{"NoScheme", "broker:1883", "no broker URL"},
                      BadUrl{"PasswordInUrl", "mqtt://bench:secret@broker", "never goes into"},
                      BadUrl{"EmptyUser", "mqtt://@broker", "user name"},
                      BadUrl{"NoHost", "mqtt://:1883", "names no host"},
                      BadUrl{"PortZero", "mqtt://broker:0", "1 to 65535"},
                      BadUrl{"PortTooLarge", "mqtt://broker:65536", "1 to 65535"},
                      BadUrl{"PortNotANumber", "mqtt://broker:80a", "1 to 65535"},
                      BadUrl{"EmptyPort", "mqtt://broker:", "missing"},
                      BadUrl{"Path", "mqtt://broker/velquor", "ends after the host and port"},
                      BadUrl{"BadHost", "mqtt://bro ker", "no valid URL"},
                      BadUrl{"OpenBracket", "mqtt://[::1:1883", "between [ and ]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MqttUrlBad, APasswordInTheUrlIsNotRepeatedInTheError) {
  std::string error;
  EXPECT_FALSE(parseMqttUrl("mqtt://bench:hunter2@broker", error));
  EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
}

}  // namespace
}  // namespace vq::mqtt
