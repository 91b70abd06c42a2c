/*
 * Translates each engine event into a message for one or more windows. std::visit picks the
 * handler by the event's type, and all handlers go through one helper that either sends, making
 * the engine wait, or posts. Most events are posted; a rate change is always sent, while a silent
 * port and a redraw carry their own choice.
 */
#include "displays/ViewRouter.h"

#include "platform/Overloaded.h"

namespace vq {

void ViewRouter::notify(const SessionEvent& event) {
  using namespace platform;
  // A window that is not open drops the message; the engine goes on either way. The message is
  // made in the bus call's own argument, not copied on the way.
  auto deliver = [this](WindowId target, auto&& message, bool wait) {
    if (wait) {
      bus_.send(target, std::forward<decltype(message)>(message));
    } else {
      bus_.post(target, std::forward<decltype(message)>(message));
    }
  };
  // There is no catch-all handler, so a new event type without one here does not compile.
  std::visit(
      Overloaded{
          [&](const event::SampleAppended&) {
            // Each window gets a message of its own, because deliver() may move from what it is
            // given.
            for (WindowId target :
                 {WindowId::ChartView, WindowId::BigTextPane, WindowId::BigView,
                  WindowId::PointerMeter, WindowId::BarGraph, WindowId::XYDisplay})
              deliver(target, msg::NewSample{}, false);
          },
          [&](const event::Status& e) {
            deliver(WindowId::ChartView, msg::StatusText{e.text}, false);
          },
          [&](const event::PortSilent& e) {
            deliver(WindowId::ChartView, msg::StatusBox{e.text}, e.wait);
          },
          [&](const event::InstrumentReport& e) {
            deliver(WindowId::ChartView, msg::StatusBox{e.text}, false);
          },
          [&](const event::PollWriteFailed& e) {
            deliver(WindowId::ChartView, msg::OutputError{e.text}, false);
          },
          [&](const event::RecordingFailed&) {
            deliver(WindowId::ChartView, msg::WriteError{}, false);
          },
          [&](const event::RateChanged&) { deliver(WindowId::ChartView, msg::RateMarker{}, true); },
          [&](const event::Redraw& e) {
            // The array fixes the order of delivery, whatever bits are set. With views = Chart |
            // XY and waitFor = Chart, the chart's redraw is sent first and the X-Y redraw is
            // posted after it. A bit set in waitFor alone has no effect.
            const std::pair<event::View, WindowId> order[] = {
                {event::BigText, WindowId::BigTextPane},
                {event::Chart, WindowId::ChartView},
                {event::XY, WindowId::XYDisplay}};
            for (const auto& [view, target] : order)
              if ((e.views & view) != 0) deliver(target, msg::Redraw{}, (e.waitFor & view) != 0);
          },
          [&](const event::CycleComplete&) {
            deliver(WindowId::MainFrame, msg::Evaluate{}, false);
          },
          [&](const event::DetectionEnded& e) {
            // The mode only selects which start message the main frame gets.
            if (e.graphicsMode) {
              deliver(WindowId::MainFrame, msg::StartGdm705{}, false);
            } else {
              deliver(WindowId::MainFrame, msg::Start{}, false);
            }
          },
          [&](const event::PlaybackPage&) { deliver(WindowId::MainFrame, msg::Playback{}, false); },
      },
      event);
}

}  // namespace vq
