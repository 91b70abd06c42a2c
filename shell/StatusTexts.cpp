#include "shell/StatusTexts.h"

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
  if (updateRateMs == 250) return std::string(catalogue.text(14)) + ": max      ";
  return periodText(updateRateMs);
}

std::string updateRateSwitchText(const Catalogue& catalogue, int32_t updateRateMs) {
  if (updateRateMs == 250) return std::string(catalogue.text(14)) + " : max      ";
  return periodText(updateRateMs);
}

std::array<std::string, kStatusPaneCount> initialStatusTexts(const Catalogue& catalogue,
                                                             int32_t updateRateMs) {
  return {catalogue.text(51), updateRateStartText(catalogue, updateRateMs), catalogue.text(45),
          catalogue.text(46)};
}

std::array<std::string, kStatusPaneCount> languageSwitchStatusTexts(const Catalogue& catalogue,
                                                                    int32_t updateRateMs) {
  return {catalogue.text(51), updateRateSwitchText(catalogue, updateRateMs), catalogue.text(45),
          catalogue.text(46)};
}

}  // namespace vq
