#pragma once
// What a view's handler asks of its widget after it ran: the message result, and whether the
// whole view is to be redrawn (clear the backing image, run the full redraw, show it). Status texts
// and message boxes have already gone through platform::Ui.

#include <cstdint>

namespace vq {

struct ViewAction {
  intptr_t result = 1;
  bool invalidate = false;
  bool operator==(const ViewAction&) const = default;
};

}  // namespace vq
