/*
 * Checks that the settings of four ports travel between command line arguments, the settings array
 * and the profile store. applyScpiArgument fills one port's entry, saveScpiSettings writes a text
 * per port that differs from the defaults, and loadScpiSettings reads the texts back, reporting
 * trouble through the error string.
 */
#include <gtest/gtest.h>

#include "platform/testing/MemoryProfileStore.h"
#include "shell/ScpiProfile.h"

namespace vq {
namespace {

TEST(ScpiProfile, EachPortsSettingsComeBackAndADefaultPortWritesNothing) {
  platform::testing::MemoryProfileStore store;
  scpi::PortSettings settings{};
  std::string error;
  // Port numbers count from 1 and the array from 0, so port 2 is settings[1].
  ASSERT_TRUE(applyScpiArgument("2:function=fres,range=100,start=TRIG:SOUR IMM", settings, error));
  ASSERT_TRUE(saveScpiSettings(store, settings));
  EXPECT_EQ(store.read("Orbanel", "Scpi2"), "function=fres,range=100,start=TRIG:SOUR IMM");
  for (const char* untouched : {"Scpi1", "Scpi3", "Scpi4"})
    EXPECT_EQ(store.value("Orbanel", untouched), std::nullopt) << untouched;
  EXPECT_EQ(loadScpiSettings(store, error), settings);
  EXPECT_EQ(error, "");

  // Back to the defaults: the stored value goes with them.
  settings[1] = {};
  ASSERT_TRUE(saveScpiSettings(store, settings));
  // The fallback "x" tells an empty text from a missing entry.
  EXPECT_EQ(store.read("Orbanel", "Scpi2", "x"), "");
}

TEST(ScpiProfile, AnUnusableValueIsNamedAndItsPortHasTheDefaults) {
  platform::testing::MemoryProfileStore store;
  store.seed("Orbanel", "Scpi1", "function=vac");
  store.seed("Orbanel", "Scpi3", "function=volts");
  std::string error;
  const scpi::PortSettings loaded = loadScpiSettings(store, error);
  // Port 1 is still loaded although port 3's value is refused.
  EXPECT_EQ(loaded[0].function, scpi::Function::VoltAc);
  EXPECT_EQ(loaded[2], scpi::Settings{});
  // rfind with start 0 matches at the beginning or not at all, so this is a prefix test.
  EXPECT_EQ(error.rfind("Scpi3: function needs one of", 0), 0u) << error;
}

TEST(ScpiProfile, ACommandLinesPortNumberIsChecked) {
  scpi::PortSettings settings{};
  std::string error;
  for (const char* bad : {"0:function=vdc", "5:function=vdc", "function=vdc", "12:x=1"}) {
    EXPECT_FALSE(applyScpiArgument(bad, settings, error)) << bad;
    EXPECT_NE(error.find("--scpi needs N:SETTINGS"), std::string::npos) << error;
  }
  EXPECT_FALSE(applyScpiArgument("3:nplc=-1", settings, error));
  EXPECT_EQ(error.rfind("--scpi 3: nplc needs", 0), 0u) << error;
  // Neither a bad port number nor a bad setting for a valid port may leave a partial change
  // behind.
  EXPECT_EQ(settings, scpi::PortSettings{});
}

}  // namespace
}  // namespace vq
