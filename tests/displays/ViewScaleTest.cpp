// The scale menu and scale commands of the chart, bar-graph, pointer-meter and X-Y views: one
// typed test over the four, each on its own scale field, with what differs between them stated
// per view.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "displays/BarView.h"
#include "displays/PointerView.h"
#include "displays/ScaleMenu.h"
#include "displays/XYDisplay.h"
#include "tests/displays/ChartFixture.h"

namespace vq {
namespace {

// Graphs in slots 0 (red), 3 (blue) and 5 (green); the X-Y view plots 3 against 0. Slot 1 is
// free. The four views share the tables.
struct ScaleViews : chart_test::ChartFixture {
  ScaleViews() : ChartFixture(2000, Language::German) {
    addGraph(0, 0);
    addGraph(3, 2);
    addGraph(5, 1);
    settings.xyGraphX = 0;
    settings.xyGraphY = 3;
    for (const int g : {0, 3, 5}) {
      tables.graphs[g].chartAutoScale = true;
      tables.graphs[g].chartScale = 1.0f;
    }
    startSeries(1000);
    sample(5.0f);
  }
  SampleRecord& newest() { return tables.ring.slot(tables.ring.position() - 1); }

  BARView bar{tables, catalogue};
  CZeiger pointer{tables, catalogue};
  CXYDisplay xy{tables, settings, catalogue, bus};
};

struct ScaleField {
  float GraphRecord::*scale;
  bool GraphRecord::*automatic;
};

constexpr ScaleField kFields[] = {{&GraphRecord::chartScale, &GraphRecord::chartAutoScale},
                                  {&GraphRecord::xyScale, &GraphRecord::xyAutoScale},
                                  {&GraphRecord::barScale, &GraphRecord::barAutoScale},
                                  {&GraphRecord::pointerScale, &GraphRecord::pointerAutoScale}};

const std::vector<std::string> kGraphTitles = {
    "Skalierung Kurve 1 (Rot)", "Skalierung Kurve 4 (Blau)", "Skalierung Kurve 6 (Grün)"};

// A view of the fixture (Member) on its scale field, with what is expected of it. The defaults
// are the bar-graph and pointer-meter views' rules.
template <auto Member, int Field>
struct ViewOf {
  static constexpr ScaleField kField = kFields[Field];
  static std::optional<ContextMenu> menu(ScaleViews& f) { return (f.*Member).contextMenu(); }
  static ViewAction command(ScaleViews& f, int id) { return (f.*Member).command(id); }
  static inline const std::vector<std::string> kTitles = kGraphTitles;
  static inline const std::vector<int> kGraphs = {0, 3, 5};  // every active graph
  static constexpr bool kMenuAlwaysShown = false;
  static constexpr bool kAutomaticTakesAutoScaleAtOnce = true;
  static constexpr bool kFixedRedraws = false;
  static constexpr bool kTakesCommandsOfAnEmptyRing = false;
  static constexpr bool kPages = false;  // 162 and 163 are no commands of its own
};

struct ChartScale : ViewOf<&ScaleViews::view, 0> {
  static constexpr const char* kName = "Chart";
  // The chart's own switch follows the scale menus.
  static inline const std::vector<std::string> kTitles = {
      "Skalierung Kurve 1 (Rot)", "Skalierung Kurve 4 (Blau)", "Skalierung Kurve 6 (Grün)",
      "Achsen in Einheiten"};
  static constexpr bool kAutomaticTakesAutoScaleAtOnce = false;  // the next autoScale() does
  static constexpr bool kTakesCommandsOfAnEmptyRing = true;
  static constexpr bool kPages = true;
};
struct XYScale : ViewOf<&ScaleViews::xy, 1> {
  static constexpr const char* kName = "XY";
  static inline const std::vector<std::string> kTitles = {"X Achse", "Y Achse"};
  static inline const std::vector<int> kGraphs = {0, 3};  // the axes
  static constexpr bool kMenuAlwaysShown = true;
  static constexpr bool kFixedRedraws = true;
};
struct BarScale : ViewOf<&ScaleViews::bar, 2> {
  static constexpr const char* kName = "Bar";
};
struct PointerScale : ViewOf<&ScaleViews::pointer, 3> {
  static constexpr const char* kName = "Pointer";
};

struct ViewNames {
  template <class T>
  static std::string GetName(int) {
    return T::kName;
  }
};

template <class View>
class ViewScaleTest : public ::testing::Test {
 protected:
  ScaleViews& f() { return *views_; }
  // A fixture as new, for the next case of a table.
  void renew() { views_.emplace(); }
  float& scale(int g) { return f().tables.graphs[g].*View::kField.scale; }
  bool& automatic(int g) { return f().tables.graphs[g].*View::kField.automatic; }
  std::optional<ContextMenu> menu() { return View::menu(f()); }
  ViewAction command(int id) { return View::command(f(), id); }
  // Graph `a` automatic and graph `fixed` fixed in this view, the other way round in the others.
  void automaticHereOnly(int a, int fixed) {
    for (const ScaleField& field : kFields) {
      f().tables.graphs[a].*field.automatic = field.scale == View::kField.scale;
      f().tables.graphs[fixed].*field.automatic = field.scale != View::kField.scale;
    }
  }
  // The popup of graph g in the view's menu.
  const MenuItem* popupOf(const ContextMenu& menu, int g) const {
    for (std::size_t i = 0; i < View::kGraphs.size() && i < menu.items.size(); ++i)
      if (View::kGraphs[i] == g) return &menu.items[i];
    return nullptr;
  }
  // The other views' scales and flags of graph g are as the fixture left them.
  void expectOtherViewsUntouched(int g, const char* name) {
    for (const ScaleField& other : kFields) {
      if (other.scale == View::kField.scale) continue;
      EXPECT_FLOAT_EQ(f().tables.graphs[g].*other.scale, 1.0f) << name;
      EXPECT_TRUE(f().tables.graphs[g].*other.automatic) << name;
    }
  }

  std::optional<ScaleViews> views_{std::in_place};
};

using Views = ::testing::Types<ChartScale, XYScale, BarScale, PointerScale>;
TYPED_TEST_SUITE(ViewScaleTest, Views, ViewNames);

// The check marks come from this view's flag alone: the other views' flags are set the other way.
TYPED_TEST(ViewScaleTest, MenuHoldsAScaleMenuPerGraphCheckedByThisViewsFlag) {
  this->automaticHereOnly(0, 3);

  const auto menu = this->menu();
  ASSERT_TRUE(menu);
  std::vector<std::string> titles;
  for (const MenuItem& item : menu->items) titles.push_back(item.text);
  EXPECT_EQ(titles, TypeParam::kTitles);

  const std::vector<MenuItem> fixedGraph4 = {{"Automatisch", 114, false, {}},
                                             {"Fest", 157, true, {}},
                                             {"Skalierung Aktuell", 132, false, {}},
                                             {"Skalierung Plus", 115, false, {}},
                                             {"Skalierung Minus", 116, false, {}}};
  ASSERT_NE(this->popupOf(*menu, 3), nullptr);
  EXPECT_EQ(this->popupOf(*menu, 3)->popup, fixedGraph4);
  ASSERT_NE(this->popupOf(*menu, 0), nullptr);
  const std::vector<MenuItem>& graph1 = this->popupOf(*menu, 0)->popup;
  EXPECT_EQ(graph1[0], (MenuItem{"Automatisch", 104, true, {}}));
  EXPECT_EQ(graph1[1], (MenuItem{"Fest", 154, false, {}}));
}

TYPED_TEST(ViewScaleTest, MenuNeedsAnActiveGraphAndTwoEntriesUnlessAlwaysShown) {
  const bool always = TypeParam::kMenuAlwaysShown;
  this->f().startSeries(1000);  // only the start marker
  EXPECT_EQ(this->menu().has_value(), always);
  this->f().sample(5.0f);
  EXPECT_TRUE(this->menu());
  for (const int g : {0, 3, 5}) this->f().tables.graphs[g].slotFree = true;
  EXPECT_EQ(this->menu().has_value(), always);
}

// The X graph (slot 0) and the Y graph (slot 3), each fixed at 4 with autoScale 1000; the graph a
// command is for has the case's newest value, the other one a value that would give another scale.
TYPED_TEST(ViewScaleTest, CommandsActOnThisViewsScaleOfTheirGraphOnly) {
  struct Case {
    const char* name;
    ScaleCommand command;
    float newest;
    float scale;  // afterwards, but for Automatic
    bool automatic;
    bool redraw;
  };
  const float automaticScale = TypeParam::kAutomaticTakesAutoScaleAtOnce ? 1000.0f : 4.0f;
  const Case cases[] = {
      {"automatic", ScaleCommand::Automatic, 5, automaticScale, true, true},
      {"fixed", ScaleCommand::Fixed, 5, 4, false, TypeParam::kFixedRedraws},
      {"current of 5.0", ScaleCommand::Current, 5, 100, false, true},
      {"current of -30", ScaleCommand::Current, -30, 10, false, true},
      {"current of 0", ScaleCommand::Current, 0, 1e26f, false, true},
      {"plus", ScaleCommand::Plus, 5, 40, false, true},
      {"minus", ScaleCommand::Minus, 5, 0.4f, false, true},
  };
  for (const int g : {0, 3}) {
    const int other = 3 - g;
    for (const Case& c : cases) {
      const std::string name = std::string(c.name) + " of graph " + std::to_string(g + 1);
      this->renew();
      for (const int h : {0, 3}) {
        this->f().tables.graphs[h].autoScale = 1000.0f;
        this->scale(h) = 4.0f;
        this->automatic(h) = false;
      }
      this->f().newest().graphValue[g] = c.newest;
      this->f().newest().graphValue[other] = 1900.0f;

      EXPECT_EQ(this->command(scaleCommandIds(g).of(c.command)), (ViewAction{1, c.redraw})) << name;
      EXPECT_FLOAT_EQ(this->scale(g), c.scale) << name;
      EXPECT_EQ(this->automatic(g), c.automatic) << name;
      EXPECT_FLOAT_EQ(this->scale(other), 4.0f) << name;
      EXPECT_FALSE(this->automatic(other)) << name;
      this->expectOtherViewsUntouched(g, name.c_str());
      // The menu shows what the command left.
      const auto menu = this->menu();
      ASSERT_TRUE(menu) << name;
      ASSERT_NE(this->popupOf(*menu, g), nullptr) << name;
      EXPECT_EQ(this->popupOf(*menu, g)->popup[0].checked, c.automatic) << name;
      EXPECT_EQ(this->popupOf(*menu, g)->popup[1].checked, !c.automatic) << name;
    }
  }
}

// The chart view's autoScale() computes every graph's autoScale (100 for the newest 5.0 of 2000
// counts) and writes it into each view's scale whose flag is set.
TYPED_TEST(ViewScaleTest, AutoScaleSetsThisViewsScaleOnlyWhileItsFlagIsSet) {
  this->automaticHereOnly(0, 3);
  this->scale(0) = 4.0f;
  this->scale(3) = 4.0f;
  this->f().view.autoScale();
  ASSERT_FLOAT_EQ(this->f().tables.graphs[0].autoScale, 100.0f);
  EXPECT_FLOAT_EQ(this->scale(0), 100.0f);
  EXPECT_FLOAT_EQ(this->scale(3), 4.0f);
}

TYPED_TEST(ViewScaleTest, CommandsOfOtherGraphsAndForeignIdentifiersGoToThePlatform) {
  // Slot 1 is free (108, 155, 130); 1 and 32771 are no scale commands.
  for (const int id : {108, 155, 130, 1, 32771})
    EXPECT_EQ(this->command(id), (ViewAction{0, false})) << id;
  if (!TypeParam::kPages) {
    EXPECT_EQ(this->command(kReadNextCommand), (ViewAction{0, false}));
    EXPECT_EQ(this->command(kReadBeforeCommand), (ViewAction{0, false}));
  }
  // Slot 5 is active but on no X-Y axis: a view takes its commands where its menu shows it.
  const bool shown = std::ranges::find(TypeParam::kGraphs, 5) != TypeParam::kGraphs.end();
  this->automatic(5) = true;
  EXPECT_EQ(this->command(scaleCommandIds(5).plus).result, shown ? 1 : 0);
  EXPECT_EQ(this->automatic(5), !shown);
}

TYPED_TEST(ViewScaleTest, CommandsOfAnEmptyRingOnlyWhereTheViewTakesThem) {
  const bool takes = TypeParam::kTakesCommandsOfAnEmptyRing;
  this->f().tables.ring.setPositionAndCount(0, 0);
  this->scale(3) = 2.0f;
  EXPECT_EQ(this->command(scaleCommandIds(3).plus), (ViewAction{takes ? 1 : 0, takes}));
  EXPECT_FLOAT_EQ(this->scale(3), takes ? 20.0f : 2.0f);
}

}  // namespace
}  // namespace vq
