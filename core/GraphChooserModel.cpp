/*
 * Holds the state of a choose-one-graph dialog: a snapshot of which slots are active and their
 * colours, and the slot last accepted by click(). Labels and selection are answered from that
 * snapshot, not from the live table.
 */
#include "core/GraphChooserModel.h"

#include "core/TextPattern.h"

namespace vq {

namespace {
// In colour index order, since label() indexes it with the graph's colour.
constexpr Row kGraphLabelRows[kNoColour] = {
    Row::GraphLabelRed,    Row::GraphLabelGreen, Row::GraphLabelBlue, Row::GraphLabelYellow,
    Row::GraphLabelViolet, Row::GraphLabelBlack, Row::GraphLabelCyan, Row::GraphLabelGrey};
}  // namespace

GraphChooserModel::GraphChooserModel(const std::array<GraphRecord, kGraphCount>& graphs) {
  for (int s = 0; s < kGraphCount; ++s) {
    active_[s] = !graphs[s].slotFree;
    colour_[s] = graphs[s].colour;
  }
}

std::string GraphChooserModel::label(const Catalogue& catalogue, int slot) const {
  if (slot < 0 || slot >= kGraphCount) return {};
  const int32_t colour = colour_[slot];
  if (colour < 0 || colour >= kNoColour) return {};
  return substituteNumber(catalogue.text(kGraphLabelRows[colour]), slot + 1);
}

std::string GraphChooserModel::cancelCaption(const Catalogue& catalogue) {
  return catalogue.text(Row::Abort);
}

void GraphChooserModel::click(int slot) {
  // A refused click keeps the earlier choice.
  if (slot < 0 || slot >= kGraphCount || !active_[slot]) return;
  chosen_ = slot;
}

bool GraphChooserModel::selected(int slot) const { return slot >= 0 && slot == chosen_; }

}  // namespace vq
