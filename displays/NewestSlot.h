#pragma once
// The ring slot of the newest entry: position - 1, or the last slot while position is 0 (an empty
// ring's last slot holds no valid value). Pure; UI thread by use.

#include <cstdint>

#include "core/Tables.h"

namespace vq {

inline int32_t newestSlot(const SampleRing& ring) {
  return ring.position() == 0 ? ring.capacity() - 1 : ring.position() - 1;
}

}  // namespace vq
