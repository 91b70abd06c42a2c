/*
 * Turns the stored zoom, capacity and trace-back values into table positions, moves those
 * positions within their range and writes the chosen values back on OK. The constructor rounds a
 * value that is in no table up to the next entry, and the getters read the tables through the
 * positions, so the rounded value is what the fields show and applyOptions takes.
 */
#include "shell/OptionsModel.h"

#include <algorithm>

#include "displays/WindowId.h"
#include "platform/NumberFormat.h"

namespace vq {

namespace {

// The first entry not smaller than the value; the last one when all are smaller.
template <class Table, class Value>
int firstNotSmaller(const Table& table, Value value) {
  // For a zoom of 2.5 the first entry not below it is 3.0, at position 3. Not-a-number compares
  // false with each entry and so gives position 0.
  const auto it = std::find_if(table.begin(), table.end(), [&](auto e) { return !(e < value); });
  return it == table.end() ? static_cast<int>(table.size()) - 1
                           : static_cast<int>(it - table.begin());
}

}  // namespace

OptionsModel::OptionsModel(const AppSettings& settings, int32_t capacity, Language lang)
    : showTime_(settings.showTime), lang_(lang) {
  position_[static_cast<int>(OptionsChoice::Zoom)] =
      firstNotSmaller(kZoomChoices, settings.zoomFactor);
  position_[static_cast<int>(OptionsChoice::Capacity)] =
      firstNotSmaller(kCapacityChoices, capacity);
  position_[static_cast<int>(OptionsChoice::TraceBack)] =
      firstNotSmaller(kTraceBackChoices, settings.traceBackPercent);
}

OptionsTexts OptionsModel::texts(const Catalogue& catalogue) {
  return {catalogue.text(Row::Abort), catalogue.text(Row::TimeDisplay),
          catalogue.text(Row::TraceBack), catalogue.text(Row::DataStorageSize),
          catalogue.text(Row::ZoomFactor)};
}

int OptionsModel::positionCount(OptionsChoice choice) {
  switch (choice) {
    case OptionsChoice::Zoom:
      return static_cast<int>(kZoomChoices.size());
    case OptionsChoice::Capacity:
      return static_cast<int>(kCapacityChoices.size());
    case OptionsChoice::TraceBack:
      break;
  }
  return static_cast<int>(kTraceBackChoices.size());
}

void OptionsModel::setPosition(OptionsChoice choice, int position) {
  // With nine zoom choices, -1 becomes 0 and 9 becomes 8, so the getters index inside their
  // tables.
  position_[static_cast<int>(choice)] = std::clamp(position, 0, positionCount(choice) - 1);
}

std::string OptionsModel::fieldText(OptionsChoice choice) const {
  switch (choice) {
    case OptionsChoice::Zoom:
      return platform::formatString(lang_, "%3.1f", static_cast<double>(zoom()));
    case OptionsChoice::Capacity:
      return platform::formatString(lang_, "%6d", static_cast<int>(capacity()));
    case OptionsChoice::TraceBack:
      break;
  }
  return platform::formatString(lang_, "%2d", static_cast<int>(traceBack()));
}

OptionsResult applyOptions(const OptionsModel& model, AppSettings& settings, SampleRing& ring,
                           platform::MessageBus& bus) {
  OptionsResult result = OptionsResult::Applied;
  settings.showTime = model.showTime();
  settings.zoomFactor = model.zoom();
  // An unchanged size must skip the allocation, which would empty the ring.
  if (model.capacity() != ring.capacity()) {
    const bool ok = ring.allocate(model.capacity());
    // Read back from the ring, since after a fallback it holds another number of slots than the
    // model asked for.
    settings.capacity = ring.capacity();
    // Leaves before the trace-back value is taken and before a redraw is posted; the time switch
    // and zoom are already set.
    if (!ok) return OptionsResult::RingFailed;
    result = OptionsResult::RingRenewed;
  }
  settings.traceBackPercent = model.traceBack();
  bus.post(WindowId::BigTextPane, platform::msg::Redraw{});
  return result;
}

}  // namespace vq
