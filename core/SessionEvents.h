#pragma once
// What the measurement engine and the playback tell the rest of the program, as values. The
// engine does not know which windows exist: a front end turns each event into what it shows (the
// windows' messages in the GUI, lines on a terminal in the headless tools).
//
// Events come from the user-interface thread and from the acquisition's threads; a sink is called
// on the thread that raised the event and does its own queuing. An event marked `wait` asks the
// sink to have it shown before it returns (the caller goes on with the views up to date).

#include <variant>

#include "platform/MessageText.h"

namespace vq {

namespace event {

// The ring has a new sample at its head.
struct SampleAppended {
  bool operator==(const SampleAppended&) const = default;
};
// A status text for the chart's status line (a report of the detection, "no valid value", or a
// blank that clears it).
struct Status {
  platform::MessageText text;
  bool operator==(const Status&) const = default;
};
// A port gave no answer in time: its report is shown in a box. From here on the cycles complete
// without it until it answers again.
struct PortSilent {
  int port = 0;  // 0-based
  platform::MessageText text;
  bool wait = false;
  bool operator==(const PortSilent&) const = default;
};
// A poll could not be written to a port.
struct PollWriteFailed {
  int port = 0;  // 0-based
  platform::MessageText text;
  bool operator==(const PollWriteFailed&) const = default;
};
// What a SCPI instrument got wrong (an answer that is no number, its error queue's entries),
// once in a run: shown in a box, the text naming the port.
struct InstrumentReport {
  int port = 0;  // 0-based
  platform::MessageText text;
  bool operator==(const InstrumentReport&) const = default;
};
// A line of the recording could not be written.
struct RecordingFailed {
  bool operator==(const RecordingFailed&) const = default;
};
// The update rate changed; the chart marks the column. Shown before the caller goes on.
struct RateChanged {
  int rateMs = 0;
  bool operator==(const RateChanged&) const = default;
};

// Views that show the tables and are drawn again when they change.
enum View : unsigned { BigText = 1u << 0, Chart = 1u << 1, XY = 1u << 2 };

// The tables the views show have changed (units, graphs, meters, a new series). The views in
// `views` are drawn again; those also in `waitFor` before the sink returns.
struct Redraw {
  unsigned views = 0;
  unsigned waitFor = 0;
  bool operator==(const Redraw&) const = default;
};
// A poll cycle is complete and its frames wait to be evaluated (only raised when the session has
// no executor to run the evaluation itself).
struct CycleComplete {
  bool operator==(const CycleComplete&) const = default;
};
// The detection has found its meters: the measurement starts, or the graphics mode does.
struct DetectionEnded {
  bool graphicsMode = false;
  bool operator==(const DetectionEnded&) const = default;
};
// The playback is ready for its next screen.
struct PlaybackPage {
  bool operator==(const PlaybackPage&) const = default;
};

}  // namespace event

using SessionEvent =
    std::variant<event::SampleAppended, event::Status, event::PortSilent, event::PollWriteFailed,
                 event::InstrumentReport, event::RecordingFailed, event::RateChanged, event::Redraw,
                 event::CycleComplete, event::DetectionEnded, event::PlaybackPage>;

class SessionEvents {
 public:
  virtual ~SessionEvents() = default;
  virtual void notify(const SessionEvent& event) = 0;
};

}  // namespace vq
