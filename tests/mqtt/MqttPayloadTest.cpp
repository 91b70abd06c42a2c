// The payload texts subscribers depend on: local time with its offset, values that read back
// exactly, JSON strings that survive any unit or station text, the value texts of the displays,
// and the meta text.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "mqtt/MqttPayload.h"
#include "mqtt/Stations.h"

namespace vq::mqtt {
namespace {

// One row serves both directions: the fields must give the text and the text must give back the
// same fields, so a row has to be lossless, with milliseconds in three digits and the offset in
// whole minutes.
struct TimeCase {
  const char* name;
  int32_t seconds;
  uint16_t millis;
  // Counted west of UTC, so its sign is the opposite of the printed offset: -60 prints as +01:00
  // and 300 as -05:00. The local clock is the UTC seconds minus 60 times this value.
  int16_t minutesWest;
  const char* iso;
};

// GoogleTest finds this overload through the type's namespace and prints the name in a failure.
// Without it the report shows the raw bytes of the struct.
void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class IsoLocalTime : public ::testing::TestWithParam<TimeCase> {};

// The comparison is with the whole text, so digits, separators and offset are fixed together. The
// row across midnight shows that the date follows the local clock: 00:00 UTC with 300 minutes west
// is 19:00 on the day before.
TEST_P(IsoLocalTime, ShowsTheLocalClockAndItsOffset) {
  const TimeCase& c = GetParam();
  SampleTime t;
  t.seconds = c.seconds;
  t.millis = c.millis;
  t.tzMinutesWest = c.minutesWest;
  EXPECT_EQ(isoLocalTime(t), c.iso);
  // A subscriber reads the same instant back.
  const std::optional<SampleTime> back = parseIsoLocalTime(c.iso);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->seconds, c.seconds);
  EXPECT_EQ(back->millis, c.millis);
  EXPECT_EQ(back->tzMinutesWest, c.minutesWest);
}

// Each text breaks one rule: empty, no offset, two digits of milliseconds, month 13, hour 24, a
// space for the T, a letter in the minutes, a year beyond 32-bit seconds, and a trailing space.
// Refusal is an empty optional, so a caller has to test it before use.
TEST(ParseIsoLocalTime, RefusesWhatIsNotAStampOfThePayload) {
  for (const char* bad : {"", "2026-12-18T14:40:03.250", "2026-12-18T14:40:03.25+01:00",
                          "2026-13-18T14:40:03.250+01:00", "2026-12-18T24:00:00.000+00:00",
                          "2026-12-18 14:40:03.250+01:00", "2026-12-18T14:4x:03.250+01:00",
                          "9999-12-31T23:59:59.999+00:00", "2026-12-18T14:40:03.250+01:00 "})
    EXPECT_FALSE(parseIsoLocalTime(bad)) << bad;
}

// 1797601203 is 2026-12-18 13:40:03 UTC.
INSTANTIATE_TEST_SUITE_P(
    Times, IsoLocalTime,
    ::testing::Values(
        TimeCase{"Utc", 1797601203, 0, 0, "2026-12-18T13:40:03.000+00:00"},
        TimeCase{"BerlinWinter", 1797601203, 250, -60, "2026-12-18T14:40:03.250+01:00"},
        TimeCase{"WestOfUtcAcrossMidnight", 1797552000, 7, 300, "2026-12-17T19:00:00.007-05:00"},
        TimeCase{"HalfHourZone", 1797601203, 999, -330, "2026-12-18T19:10:03.999+05:30"},
        TimeCase{"LeapDay", 1709164800, 0, 0, "2024-02-29T00:00:00.000+00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PayloadNumbers, EveryFloatReadsBackExactlyAndNonFiniteOnesAreRefused) {
  // The list holds the ends of the range and values that are hard to write briefly: 3.4028235e38
  // is the largest float, 1e-45 becomes the smallest subnormal one, and 0.1 has no exact binary
  // form. The check below is for equality, not nearness.
  for (const float v : {-0.001234f, 1.0f, 3.4028235e38f, 1e-45f, 0.1f, -20000.0f, 0.0f}) {
    std::string text;
    ASSERT_TRUE(appendShortest(text, v));
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
    // A decimal comma would make the number invalid in JSON and in the plain value topics,
    // whatever language the displays use.
    EXPECT_EQ(text.find(','), std::string::npos) << text;
  }
  // Starting with text already in the string shows that a refusal appends nothing, so a caller in
  // the middle of building a payload still has what it had before.
  std::string text = "x";
  EXPECT_FALSE(appendShortest(text, std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(appendShortest(text, std::nanf("")));
  EXPECT_EQ(text, "x");
}

TEST(PayloadJson, StringsWithQuotesControlsAndUmlautsReadBackAsWritten) {
  for (const std::string& s :
       {std::string("plain"), std::string("a \"b\" \\c"), std::string("tab\there\nnew\x01\x1f"),
        std::string("Prüfstand °C"), std::string()}) {
    std::string json = "{\"k\":";
    appendJsonString(json, s);
    json += "}";
    // JSON allows no raw byte below 0x20 inside a string. The cast matters: where char is signed,
    // the UTF-8 bytes of the umlauts are negative and would count as control characters.
    for (const char c : json) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << json;
    const std::optional<std::string> back = jsonField(json, "k");
    ASSERT_TRUE(back) << json;
    EXPECT_EQ(*back, s);
  }
}

// A missing key and a malformed object give the same empty result, so a caller cannot tell them
// apart. A number comes back rewritten and not as it stood: -2.5e-3 is returned as -0.0025.
TEST(PayloadJson, FieldReaderRefusesWhatIsNoFlatObject) {
  EXPECT_FALSE(jsonField("", "a"));
  EXPECT_FALSE(jsonField("[1]", "a"));
  EXPECT_FALSE(jsonField("{\"a\":\"open", "a"));
  EXPECT_FALSE(jsonField("{\"b\":1}", "a"));
  EXPECT_EQ(jsonField("{\"b\":1, \"a\":-2.5e-3}", "a"), "-0.0025");
  EXPECT_EQ(jsonField("{\"a\":[1,2],\"b\":true}", "b"), "true");  // nested values are passed over
}

// Builds a graph record in use whose unit bytes are taken as given, so callers pass the degree
// sign in Latin-1. snprintf cuts a unit that is too long and still terminates it.
GraphRecord graphWithUnit(const char* unit, int32_t counts = 2000) {
  GraphRecord g;
  g.slotFree = false;
  g.displayCounts = counts;
  std::snprintf(g.unitText, sizeof g.unitText, "%s", unit);
  return g;
}

TEST(PayloadShownValue, TextAndUnitAreTheDisplaysWithoutPadding) {
  // The value is passed in the base unit and scaled only for the text: -0.001234 V is shown as
  // -1.234 mV, while unit stays V. The language changes the decimal sign of the text; the German
  // case differs in the comma.
  const ShownValue en = shownValue(-0.001234f, graphWithUnit("V", 20000), Language::English);
  EXPECT_EQ(en.text, "-1.234 mV");
  EXPECT_EQ(en.displayUnit, "mV");
  EXPECT_EQ(en.unit, "V");
  const ShownValue de = shownValue(-0.001234f, graphWithUnit("V", 20000), Language::German);
  EXPECT_EQ(de.text, "-1,234 mV");
  // The meters' degree sign is Latin-1; subscribers get UTF-8.
  const ShownValue degrees = shownValue(21.5f,
                                        graphWithUnit("\xB0"
                                                      "C"),
                                        Language::English);
  EXPECT_EQ(degrees.unit, "\u00B0C");
  EXPECT_EQ(degrees.text, "21.5 \u00B0C");
}

TEST(PayloadBaseUnit, IsTheSiUnitOfTheUnitTextWithAcApart) {
  struct Case {
    const char* text;
    const char* unit;
    // The tilde of the unit text ends up here and not in the unit, so V and V~ share the unit V
    // and differ in this flag.
    bool ac;
    const char* deviceClass;
  };
  // The degree literal is split after \xB0 because a hex escape takes in every hex digit that
  // follows, and the C would be one of them.
  const Case cases[] = {
      {"V", "V", false, "voltage"},
      {"V~", "V", true, "voltage"},
      {"A~", "A", true, "current"},
      {"OHM", "\u03A9", false, ""},
      {"\xB0"
       "C",
       "\u00B0C", false, "temperature"},
      {"Hz", "Hz", false, "frequency"},
      {"F", "F", false, ""},
      {"%RH", "%", false, "humidity"},
      {"W", "W", false, ""},  // a graph's own unit text stays as it is
  };
  for (const Case& c : cases) {
    const BaseUnit base = baseUnit(graphWithUnit(c.text));
    EXPECT_EQ(base.unit, c.unit) << c.text;
    EXPECT_EQ(base.ac, c.ac) << c.text;
    // The class is looked up from the base unit, not from the meter's text. V~ gets voltage
    // because its tilde is already gone, and units without a class give an empty string.
    EXPECT_EQ(deviceClass(base.unit), c.deviceClass) << c.text;
  }
  // The value text keeps the prefix; the payload's unit does not.
  const ShownValue kilo = shownValue(2200.0f, graphWithUnit("OHM"), Language::English);
  EXPECT_EQ(kilo.displayUnit, "KOHM");
  EXPECT_EQ(kilo.unit, "\u03A9");
}

TEST(PayloadSample, HoldsTheDocumentedFieldsAndNoValueJsonCannotHold) {
  SampleTime t;
  t.seconds = 1797601203;
  t.millis = 250;
  t.tzMinutesWest = -60;
  // The braces fill the shown value by position: unit, display unit, text, AC flag. A member added
  // or moved in that type changes what these literals mean. The number in the payload stays in
  // volts although the text is in millivolts.
  const std::optional<std::string> json =
      sampleJson(t, -0.001234f, {"V", "mV", "-1.234 mV", true}, 3);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json,
            "{\"time\":\"2026-12-18T14:40:03.250+01:00\",\"value\":-0.001234,\"unit\":\"V\","
            "\"ac\":true,\"text\":\"-1.234 mV\",\"display_unit\":\"mV\",\"series\":3}");
  // An infinite value gives no payload at all, not one with the field left out, since JSON has no
  // number for it.
  EXPECT_FALSE(sampleJson(t, std::numeric_limits<float>::infinity(), {"V", "V", "inf", false}, 1));
}

// An empty string means the part is accepted. With true the part must be a single level, so a
// slash is refused; with false inner slashes are allowed, but not at either end or doubled, as
// they would make empty levels. The characters + and # are MQTT wildcards.
TEST(PayloadTopics, StationAndPrefixPartsThatWouldBreakTheTopicsAreRefused) {
  EXPECT_EQ(topicPartError("lab/velquor", false), "");
  EXPECT_EQ(topicPartError("bench-3", true), "");
  EXPECT_NE(topicPartError("lab/bench", true), "");
  for (const char* bad : {"", "a+b", "lab/#", "/lab", "lab/", "a//b", "bell\x07"})
    EXPECT_NE(topicPartError(bad, false), "") << bad;
  const MqttTopics topics("lab", "b1");
  // Indexes in the code start at 0 and numbers in the topics at 1, so port 0 is port/1 and graph 7
  // is graph/8.
  EXPECT_EQ(topics.port(0), "lab/b1/port/1");
  EXPECT_EQ(topics.graphValue(7), "lab/b1/graph/8/value");
  EXPECT_EQ(topics.status(), "lab/b1/status");
}

TEST(PayloadMeta, NamesMetersRateAndEachGraphsDefinition) {
  Tables tables;
  tables.ports[0].meterType = meter::Metrix35;
  tables.ports[0].unitCode[0] = 'V';
  tables.ports[0].modeCode[0] = 'A';
  // Port 2 is left without a meter, so the list skips it and the third port still appears as 3:
  // the numbers name the ports and are not positions in the list.
  tables.ports[2].meterType = meter::Gdm705;
  GraphRecord& g = tables.graphs[1];
  g = graphWithUnit("V");
  g.source[0] = 0;
  g.source[1] = 2;
  // Operation 0 stands between sources 0 and 1, while a correction belongs to the source with its
  // own index. The graph is therefore port 1 minus port 3 times 1.5.
  g.operation[0] = op::Sub;
  g.correctionOp[1] = op::Mul;
  g.correction[1] = 1.5f;
  g.colour = 3;
  EXPECT_EQ(metaJson(tables, "b\"1", true, 250),
            "{\"station\":\"b\\\"1\",\"running\":true,\"rate_ms\":250,\"ports\":["
            "{\"port\":1,\"meter\":\"metrix35\",\"name\":\"Metrix 3 1/2\",\"unit\":\"V\","
            "\"ac\":true,\"unit_text\":\"V~\"},"
            "{\"port\":3,\"meter\":\"gdm705\",\"name\":\"GDM 705\",\"unit\":\"\",\"ac\":false,"
            "\"unit_text\":\"\"}],\"graphs\":["
            "{\"graph\":2,\"sources\":[{\"port\":1},{\"port\":3,\"correction\":\"*\",\"by\":1.5}],"
            "\"operations\":[\"-\"],\"colour\":\"yellow\",\"unit\":\"V\",\"ac\":false,"
            "\"unit_text\":\"V\"}]}");
}

TEST(PayloadMeta, ASCPIMetersPortCarriesItsIdentityAndTheStationListReadsIt) {
  Tables tables;
  tables.ports[1].meterType = meter::Scpi;
  tables.ports[1].unitCode[0] = 'V';
  // D instead of A as the mode code gives a plain V and an AC flag of false, where the test above
  // gets V~ and true.
  tables.ports[1].modeCode[0] = 'D';
  tables.ports[2].meterType = meter::Metrix35;
  PortIdentities ids;
  // The quotes and commas in the identity have to be escaped or kept as text; otherwise the
  // station list could not read the meta text back.
  ids[1] = "Acme,DMM \"6500\",42,1.2";
  const std::string meta = metaJson(tables, "b1", true, 500, ids);
  EXPECT_NE(meta.find("{\"port\":2,\"meter\":\"scpi\",\"name\":\"SCPI\",\"unit\":\"V\","
                      "\"ac\":false,\"unit_text\":\"V\",\"identity\":\"Acme,DMM \\\"6500\\\",42,"
                      "1.2\"}"),
            std::string::npos)
      << meta;
  // A port without an identity has no such key.
  EXPECT_EQ(meta.find("identity", meta.find("\"port\":3")), std::string::npos) << meta;
  std::string error;
  const std::optional<StationMeta> read = parseStationMeta(meta, error);
  ASSERT_TRUE(read) << error;
  // The parsed list holds only the ports with a meter, so its entry 0 is port 2. The size is
  // asserted because the next line indexes the list.
  ASSERT_EQ(read->ports.size(), 2u);
  EXPECT_EQ(read->ports[0].meterType, meter::Scpi);
}

TEST(PayloadPortUnit, IsWhatAGraphOfThatPortAloneShows) {
  Tables tables;
  tables.ports[1].meterType = meter::Metrix45;
  tables.ports[1].countRange = 20000;
  tables.ports[1].unitCode[0] = 'V';
  tables.ports[1].modeCode[0] = 'A';
  // No graph uses the port yet, so the record is made from the port's own codes: V with mode A
  // becomes V~, and the count range is carried over.
  GraphRecord shown = portDisplayRecord(tables, 1);
  EXPECT_STREQ(shown.unitText, "V~");
  EXPECT_EQ(shown.displayCounts, 20000);
  // A GDM 705 in Fahrenheit: only the graph knows (from the frame).
  tables.graphs[4] = graphWithUnit(
      "\xB0"
      "F");
  // Sources are port indexes from 0, so this graph shows port 2 alone. Its unit text now wins over
  // the V~ that the port's codes would give.
  tables.graphs[4].source[0] = 1;
  shown = portDisplayRecord(tables, 1);
  EXPECT_STREQ(shown.unitText,
               "\xB0"
               "F");
}

struct WatchCase {
  const char* name;
  const char* prefix;
  const char* topic;
  const char* payload;
  const char* line;  // null: nothing printed
};

void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.name; }

class WatchLine : public ::testing::TestWithParam<WatchCase> {};

TEST_P(WatchLine, PrintsValuesAndStatusChangesOnly) {
  const WatchCase& c = GetParam();
  const std::optional<std::string> line = watchLine(c.prefix, c.topic, c.payload);
  if (c.line == nullptr) {
    // The streamed text is evaluated only when the check fails, which is when the line holds a
    // value, so the dereference is valid.
    EXPECT_FALSE(line) << *line;
  } else {
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, c.line);
  }
}

// The control characters are written as JSON escapes, so they appear only after decoding and the
// masking has to follow it. The pair d83d de00 joins to 0x10000 + 0x3d * 0x400 + 0x200 = 0x1F600.
// The topic velquorx shows that a prefix must match a whole level, not just its first letters.
INSTANTIATE_TEST_SUITE_P(
    Messages, WatchLine,
    ::testing::Values(
        WatchCase{"PortValue", "velquor", "velquor/b1/port/1",
                  "{\"time\":\"x\",\"value\":1.234,\"unit\":\"V\",\"text\":\"1.234 V\"}",
                  "b1 port 1: 1.234 V"},
        WatchCase{"GraphUnderALongPrefix", "lab/velquor", "lab/velquor/b2/graph/8",
                  "{\"value\":-2,\"text\":\"-2.00 mA\"}", "b2 graph 8: -2.00 mA"},
        WatchCase{"Online", "velquor", "velquor/b1/status", "online", "b1 online"},
        WatchCase{"Offline", "velquor", "velquor/b1/status", "offline", "b1 offline"},
        WatchCase{"ControlCharactersAreMasked", "velquor", "velquor/b1/port/2",
                  "{\"text\":\"\\u001b[2J1 V\"}", "b1 port 2: ?[2J1 V"},
        // A surrogate pair is one character in UTF-8; C1 controls (CSI) are masked too.
        WatchCase{"SurrogatePair", "velquor", "velquor/b1/port/1",
                  "{\"text\":\"\\ud83d\\ude00 V\"}", "b1 port 1: \U0001F600 V"},
        WatchCase{"C1ControlIsMasked", "velquor", "velquor/b1/port/1",
                  "{\"text\":\"\\u009b2J1 V\"}", "b1 port 1: ?2J1 V"},
        WatchCase{"PlainValueTopic", "velquor", "velquor/b1/port/1/value", "1.234", nullptr},
        WatchCase{"Meta", "velquor", "velquor/b1/meta", "{}", nullptr},
        WatchCase{"OtherPrefix", "velquor", "velquorx/b1/port/1", "{\"text\":\"1\"}", nullptr},
        WatchCase{"UnknownStatus", "velquor", "velquor/b1/status", "maybe", nullptr},
        WatchCase{"NotJson", "velquor", "velquor/b1/port/1", "1.234", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PayloadDiscovery, ConfigNamesTheSampleTopicUnitClassAndAvailability) {
  // The dot in the station name tells two uses apart: the discovery topic and the unique id
  // replace it with an underscore, while the state and availability topics keep it, since they
  // must equal the topics the publisher uses.
  const MqttTopics topics("velquor", "bench.3");
  EXPECT_EQ(discoveryTopic("homeassistant", "bench.3", false, 0),
            "homeassistant/sensor/bench_3_port1/config");
  EXPECT_EQ(discoveryTopic("ha", "b1", true, 7), "ha/sensor/b1_graph8/config");
  const std::string config = discoveryJson(topics, "bench.3", false, 0, {"V", true});
  EXPECT_EQ(jsonField(config, "state_topic"), "velquor/bench.3/port/1");
  EXPECT_EQ(jsonField(config, "unit_of_measurement"), "V");
  EXPECT_EQ(jsonField(config, "device_class"), "voltage");
  EXPECT_EQ(jsonField(config, "availability_topic"), "velquor/bench.3/status");
  // The sample topic carries a JSON object, so Home Assistant needs this template to take the
  // number out of it.
  EXPECT_EQ(jsonField(config, "value_template"), "{{ value_json.value }}");
  EXPECT_EQ(jsonField(config, "unique_id"), "velquor_bench_3_port1");
  // Home Assistant has no device class for ohms: none is given.
  EXPECT_EQ(jsonField(discoveryJson(topics, "b", true, 1, {"\u03A9", false}), "device_class"),
            std::nullopt);
}

}  // namespace
}  // namespace vq::mqtt
