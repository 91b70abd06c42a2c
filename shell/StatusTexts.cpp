#include "shell/StatusTexts.h"

#include <algorithm>
#include <cstdio>

namespace vq {

namespace {

std::string periodText(int32_t updateRateMs) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Updaterate : %6d", static_cast<int>(updateRateMs));
  return buf;
}

}  // namespace

std::string updateRateStartText(const Catalogue& catalogue, int32_t updateRateMs) {
  if (updateRateMs == 250) return std::string(catalogue.text(Row::UpdateRate)) + ": max      ";
  return periodText(updateRateMs);
}

std::string updateRateSwitchText(const Catalogue& catalogue, int32_t updateRateMs) {
  if (updateRateMs == 250) return std::string(catalogue.text(Row::UpdateRate)) + " : max      ";
  return periodText(updateRateMs);
}

std::array<std::string, kStatusPaneCount> initialStatusTexts(const Catalogue& catalogue,
                                                             int32_t updateRateMs) {
  return {catalogue.text(Row::ProductByTeam), updateRateStartText(catalogue, updateRateMs),
          catalogue.text(Row::NoFile), catalogue.text(Row::Date)};
}

std::array<std::string, kStatusPaneCount> languageSwitchStatusTexts(const Catalogue& catalogue,
                                                                    int32_t updateRateMs) {
  return {catalogue.text(Row::ProductByTeam), updateRateSwitchText(catalogue, updateRateMs),
          catalogue.text(Row::NoFile), catalogue.text(Row::Date)};
}

int messagePaneStretch(int space, int need, const std::array<int, kStatusPaneCount>& least) {
  constexpr int kAll = 1 << 20;  // pane 0 takes everything the others need not keep
  // A box layout gives each pane its stretch's share, but never less than its least width; panes
  // held at that width leave the rest to the others' shares. Which panes are held depends on the
  // stretch found, so the two are settled together (each round can only hold more panes).
  std::array<bool, kStatusPaneCount> held{};
  int stretch = kStatusPaneWidths[0];
  for (int round = 0; round < kStatusPaneCount; ++round) {
    int fixed = 0, others = 0;
    for (int p = 1; p < kStatusPaneCount; ++p) {
      if (held[p]) {
        fixed += least[p];
      } else {
        others += kStatusPaneWidths[p];
      }
    }
    const int room = space - fixed - need;
    if (room <= 0) return kAll;
    if (others == 0) return stretch;  // pane 0 already takes all the others leave
    const long long wanted = (static_cast<long long>(need) * others + room - 1) / room;
    stretch = static_cast<int>(
        std::min<long long>(std::max<long long>(wanted, kStatusPaneWidths[0]), kAll));
    bool more = false;
    for (int p = 1; p < kStatusPaneCount; ++p) {
      const long long share =
          static_cast<long long>(space - fixed) * kStatusPaneWidths[p] / (stretch + others);
      if (!held[p] && share < least[p]) held[p] = more = true;
    }
    if (!more) return stretch;
  }
  return stretch;
}

}  // namespace vq
