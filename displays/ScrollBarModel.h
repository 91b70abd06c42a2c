#pragma once
// One scroll bar of a view, used only as a position control: a range of `total` units of which a
// page of `page` units is visible, and a position that the bar keeps within 0..total - page. The
// view owns it; the Qt widget mirrors it onto its QScrollBar and reports the user's actions as
// scroll codes. UI thread only.

#include <algorithm>
#include <cstdint>

namespace vq {

// What the user did to a scroll bar; "Line/Page Back" is left or up.
enum class ScrollCode {
  LineBack,
  LineForward,
  PageBack,
  PageForward,
  ThumbPosition,
  ThumbTrack,
  ToStart,
  ToEnd,
  EndScroll,
};

class ScrollBarModel {
 public:
  void setRange(int32_t total, int32_t page) {
    total_ = std::max<int32_t>(0, total);
    page_ = std::max<int32_t>(0, page);
    position_ = clamp(position_);
  }
  // Returns the position actually taken.
  int32_t setPosition(int32_t position) { return position_ = clamp(position); }

  int32_t position() const { return position_; }
  int32_t total() const { return total_; }
  int32_t page() const { return page_; }
  int32_t maxPosition() const { return std::max<int32_t>(0, total_ - page_); }
  // A line is a hundredth and a page step a tenth of the range, at least 1.
  int32_t lineStep() const { return std::max<int32_t>(1, total_ / 100); }
  int32_t pageStep() const { return std::max<int32_t>(1, total_ / 10); }

  // How the bar itself moves for a scroll code, after the view has handled it.
  void move(ScrollCode code, int32_t thumb) {
    switch (code) {
      case ScrollCode::LineBack:
        setPosition(position_ - lineStep());
        break;
      case ScrollCode::LineForward:
        setPosition(position_ + lineStep());
        break;
      case ScrollCode::PageBack:
        setPosition(position_ - pageStep());
        break;
      case ScrollCode::PageForward:
        setPosition(position_ + pageStep());
        break;
      case ScrollCode::ThumbPosition:
      case ScrollCode::ThumbTrack:
        setPosition(thumb);
        break;
      case ScrollCode::ToStart:
        setPosition(0);
        break;
      case ScrollCode::ToEnd:
        setPosition(maxPosition());
        break;
      case ScrollCode::EndScroll:
        break;
    }
  }

 private:
  int32_t clamp(int32_t p) const { return std::clamp<int32_t>(p, 0, maxPosition()); }

  int32_t total_ = 0;
  int32_t page_ = 0;
  int32_t position_ = 0;
};

}  // namespace vq
