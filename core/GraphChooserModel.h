#pragma once
// The rules of the graph chooser as a plain model: one radio per graph
// slot, labelled "%d Kurve (rot)" ... with the graph number, or empty for a slot without a colour.
// Only an active graph's radio can be selected; nothing is selected when the dialog opens.
//
// Ownership and threads: made by the graph command for one run of the dialog, on the
// user-interface thread; it keeps a copy of what it needs from the graph table.

#include <array>
#include <cstdint>
#include <string>

#include "core/Catalogue.h"
#include "core/Tables.h"

namespace vq {

inline constexpr int32_t kNoGraph = 255;

class GraphChooserModel {
 public:
  explicit GraphChooserModel(const std::array<GraphRecord, kGraphCount>& graphs);

  // The radio labels and the Cancel caption (Row::Abort), in the current language.
  std::string label(const Catalogue& catalogue, int slot) const;
  static std::string cancelCaption(const Catalogue& catalogue);

  // A free slot's radio stays unselected; an active graph's radio is selected alone.
  void click(int slot);
  bool selected(int slot) const;
  // The selected slot, kNoGraph when none.
  int32_t chosenGraph() const { return chosen_; }

 private:
  std::array<bool, kGraphCount> active_{};
  std::array<int32_t, kGraphCount> colour_{};
  int32_t chosen_ = kNoGraph;
};

}  // namespace vq
