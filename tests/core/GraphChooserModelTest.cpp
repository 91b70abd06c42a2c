/*
 * Checks the model behind the graph chooser against one fixed table that mixes active, free,
 * coloured and uncoloured slots. Labels depend on a slot's colour and on the catalogue's language
 * at the time of the call, while selection depends on whether the slot is active.
 */
#include <gtest/gtest.h>

#include "core/GraphChooserModel.h"

namespace vq {
namespace {

std::array<GraphRecord, kGraphCount> graphs() {
  std::array<GraphRecord, kGraphCount> g{};
  g[0].slotFree = false;
  g[0].colour = 0;
  g[3].slotFree = false;
  g[3].colour = 7;
  g[5].colour = 6;        // free, but still coloured: labelled, not selectable
  g[6].slotFree = false;  // active without a colour
  return g;
}

TEST(GraphChooser, LabelsCarryGraphNumberAndColourInTheCurrentLanguage) {
  // The model is built once and the language switched under it. Slots count from 0 and labels from
  // 1, so slot 3 reads "4".
  const GraphChooserModel m(graphs());
  Catalogue cat;
  cat.applyLanguage(Language::German);
  EXPECT_EQ(m.label(cat, 0), "1 Kurve (rot)");
  EXPECT_EQ(m.label(cat, 3), "4 Kurve (grau)");
  EXPECT_EQ(m.label(cat, 5), "6 Kurve (cyan)");
  EXPECT_EQ(m.label(cat, 6), "");
  EXPECT_EQ(m.label(cat, 1), "");  // colour 8
  EXPECT_EQ(GraphChooserModel::cancelCaption(cat), "Abbrechen");
  cat.applyLanguage(Language::English);
  EXPECT_EQ(m.label(cat, 3), "4 graph (grey)");
  EXPECT_EQ(GraphChooserModel::cancelCaption(cat), "Abort");
}

TEST(GraphChooser, OnlyActiveGraphsCanBeSelectedAndOnlyOneAtATime) {
  GraphChooserModel m(graphs());
  EXPECT_EQ(m.chosenGraph(), kNoGraph);
  for (int s = 0; s < kGraphCount; ++s) EXPECT_FALSE(m.selected(s));
  m.click(5);
  EXPECT_EQ(m.chosenGraph(), kNoGraph);
  m.click(3);
  // Replaces the choice of 3 instead of adding to it. Slot 6 has an empty label but can still be
  // chosen.
  m.click(6);
  EXPECT_EQ(m.chosenGraph(), 6);
  for (int s = 0; s < kGraphCount; ++s) EXPECT_EQ(m.selected(s), s == 6);
  m.click(1);  // free: the choice stays
  m.click(8);
  EXPECT_EQ(m.chosenGraph(), 6);
}

}  // namespace
}  // namespace vq
