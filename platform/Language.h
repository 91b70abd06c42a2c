#pragma once

namespace vq {

// The user-interface language. It also selects the number locale: a decimal comma in German,
// a point in English, for every number written or read (settings, recordings, value texts).
enum class Language : int { German = 0, English = 1 };

}  // namespace vq
