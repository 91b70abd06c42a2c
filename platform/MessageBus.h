#pragma once
// The program's own window messages: posted (queued, asynchronous) or sent (synchronous) to a
// receiver by its id, from any thread. Handlers always run on the user-interface thread, one at a
// time, in the order the messages arrived. A text payload travels inside the message (owned), so a
// sender may reuse its own storage at once.

#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/MessageText.h"

namespace vq::platform {

// A receiver of the program's messages: a slot that the program names with an enum of its own
// (its windows); the queue knows no more of them than their number.
enum class ReceiverId : int {};
inline constexpr int kReceiverSlots = 8;

template <class E>
concept ReceiverName = std::is_enum_v<E> && !std::is_same_v<E, ReceiverId>;

template <ReceiverName E>
constexpr ReceiverId receiverOf(E name) {
  return ReceiverId{static_cast<int>(name)};
}
template <ReceiverName E>
constexpr bool operator==(ReceiverId id, E name) {
  return id == receiverOf(name);
}

// The messages, one type for each meaning. The view updates (kViewUpdate) go to the views after a
// new sample, a redraw request or a problem they are to show; the rest go to the main frame (the
// acquisition's cycles, the detection's end, the playback's paging) or set a window up.
namespace msg {

// A poll cycle is complete: the main frame evaluates its frames.
struct Evaluate {
  bool operator==(const Evaluate&) const = default;
};
// The detection has ended: the measurement starts (Start) or the graphics mode does (StartGdm705).
struct Start {
  bool operator==(const Start&) const = default;
};
struct StartGdm705 {
  bool operator==(const StartGdm705&) const = default;
};
// The playback loads the screen that begins at its current offset.
struct Playback {
  bool operator==(const Playback&) const = default;
};
// The chart view recomputes its automatic scales (sent; the result says whether it ran).
struct Autoscale {
  bool operator==(const Autoscale&) const = default;
};
// A display window's client size, at its creation or change.
struct ViewResize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const ViewResize&) const = default;
};
// The X-Y frame creates its view and menus for this client size.
struct XySetup {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const XySetup&) const = default;
};

// The newest sample is to be drawn.
struct NewSample {
  static constexpr bool kViewUpdate = true;
  bool operator==(const NewSample&) const = default;
};
// A poll could not be written; the text names the port (empty: the catalogue's own text).
struct OutputError {
  static constexpr bool kViewUpdate = true;
  MessageText text;
  bool operator==(const OutputError&) const = default;
};
// A meter's answer could not be read.
struct InputError {
  static constexpr bool kViewUpdate = true;
  bool operator==(const InputError&) const = default;
};
// A recording line could not be written.
struct WriteError {
  static constexpr bool kViewUpdate = true;
  bool operator==(const WriteError&) const = default;
};
// The update rate changed: the chart marks the column.
struct RateMarker {
  static constexpr bool kViewUpdate = true;
  bool operator==(const RateMarker&) const = default;
};
// A status-bar text; StatusBox also shows it in a message box.
struct StatusText {
  static constexpr bool kViewUpdate = true;
  MessageText text;
  bool operator==(const StatusText&) const = default;
};
struct StatusBox {
  static constexpr bool kViewUpdate = true;
  MessageText text;
  bool operator==(const StatusBox&) const = default;
};
// Everything is drawn again.
struct Redraw {
  static constexpr bool kViewUpdate = true;
  bool operator==(const Redraw&) const = default;
};

}  // namespace msg

using Message =
    std::variant<msg::Evaluate, msg::Start, msg::StartGdm705, msg::Playback, msg::Autoscale,
                 msg::ViewResize, msg::XySetup, msg::NewSample, msg::OutputError, msg::InputError,
                 msg::WriteError, msg::RateMarker, msg::StatusText, msg::StatusBox, msg::Redraw>;

template <class T>
concept ViewUpdateMessage = requires {
  requires T::kViewUpdate;
};

inline bool isViewUpdate(const Message& message) {
  return std::visit([](const auto& m) { return ViewUpdateMessage<std::decay_t<decltype(m)>>; },
                    message);
}

// Receives the messages of one window; called on the user-interface thread only.
class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  virtual intptr_t handleMessage(const Message& message) = 0;
};

class MessageBus {
 public:
  virtual ~MessageBus() = default;
  // Queues the message for the window. Returns false (and drops it) when no such window exists.
  virtual bool post(ReceiverId target, Message message) = 0;
  // Runs the window's handler and returns its result; from a worker thread this blocks until the
  // user-interface thread has handled it. Returns 0 when no such window exists or the bus is shut.
  virtual intptr_t send(ReceiverId target, Message message) = 0;

  // The message is made once, in the call's own argument: a Message is a few hundred bytes.
  template <ReceiverName E, class M>
  bool post(E target, M&& message) {
    return post(receiverOf(target), Message(std::forward<M>(message)));
  }
  template <ReceiverName E, class M>
  intptr_t send(E target, M&& message) {
    return send(receiverOf(target), Message(std::forward<M>(message)));
  }
};

}  // namespace vq::platform
