#pragma once
// The SCPI ports' settings in the profile: values "Scpi1" to "Scpi4" of section "Orbanel", each
// the port's settings in their text form (core/ScpiSettings.h). A port without a value, or with
// one that does not parse, has the defaults. The other values are never touched.
//
// User-interface thread (the profile's).

#include <string>

#include "core/ScpiSettings.h"
#include "platform/ProfileStore.h"

namespace vq {

// "Scpi1" .. "Scpi4" for port index 0..3.
std::string scpiValueName(int port);

// An unusable value is named in `error` ("Scpi2: ..."), its port keeps the defaults; `error` is
// left empty when every value was good.
scpi::PortSettings loadScpiSettings(platform::ProfileStore& store, std::string& error);
// Writes each port's value that differs from the stored one; a port with the defaults and no
// stored value stays without one.
bool saveScpiSettings(platform::ProfileStore& store, const scpi::PortSettings& settings);

// "N:TEXT" of a command line (N the port number 1..4): port N's settings in `settings`; false with
// a one-line English `error`, `settings` unchanged then.
bool applyScpiArgument(const std::string& argument, scpi::PortSettings& settings,
                       std::string& error);

}  // namespace vq
