#pragma once
// The texts of the main frame's status panes that the shell sets itself: the four texts of the
// frame's creation and of a language switch. Texts are UTF-8, in the catalogue's current language.
// Pure functions.

#include <array>
#include <cstdint>
#include <string>

#include "core/Catalogue.h"

namespace vq {

inline constexpr int kStatusPaneCount = 4;
// Pane widths at the frame's creation, in pixels; all four stretch.
inline constexpr std::array<int, kStatusPaneCount> kStatusPaneWidths = {150, 60, 100, 80};

// The stretch of pane 0 (the messages) that gives it `need` pixels of the panes' `space` where the
// others can spare them, the others keeping their stretch and at least their `least` widths (pane
// 0's own entry is not used). Never below pane 0's stretch at creation; when the others cannot
// spare enough, large enough that pane 0 takes all they can.
int messagePaneStretch(int space, int need, const std::array<int, kStatusPaneCount>& least);

// Pane 1 at the frame's creation: "Updaterate : " and the period as "%6d", or Row::UpdateRate
// followed by
// ": max      " at 250 ms.
std::string updateRateStartText(const Catalogue& catalogue, int32_t updateRateMs);
// Pane 1 after a language switch: the same, except that the "max" text has a blank before its
// colon (Row::UpdateRate followed by " : max      ").
std::string updateRateSwitchText(const Catalogue& catalogue, int32_t updateRateMs);

// Panes 0..3 at the frame's creation: Row::ProductByTeam, the update rate, Row::NoFile,
// Row::Date.
std::array<std::string, kStatusPaneCount> initialStatusTexts(const Catalogue& catalogue,
                                                             int32_t updateRateMs);
// Panes 0..3 after the Language command.
std::array<std::string, kStatusPaneCount> languageSwitchStatusTexts(const Catalogue& catalogue,
                                                                    int32_t updateRateMs);

}  // namespace vq
