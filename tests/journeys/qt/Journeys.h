#pragma once
// The journeys by name (docs/journeys.md lists them). `folder`: where a journey may write files.

#include <memory>
#include <string>

#include "Journey.h"

namespace vq::journey {

// Null for an unknown name.
std::unique_ptr<Journey> makeJourney(const std::string& name, Application& app,
                                     const std::string& folder);
// "station" and "stations": the program watching velquor-tool log stations (StationJourney.cpp).
std::unique_ptr<Journey> makeStationJourney(Application& app, const std::string& name,
                                            const std::string& folder);

}  // namespace vq::journey
