#pragma once
// The waits and pacing of the measurement workers. A session is given one; the program and the
// tools use the defaults, tests a scaled-down copy so that a live or fault case that waits for the
// monitor or a stop runs in a fraction of the real time with the same proportions.
//
// Threads: read by every worker; fixed once the session exists.

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/LineVariants.h"
#include "platform/SerialPort.h"

namespace vq {

struct WorkerTiming {
  using ms = std::chrono::milliseconds;

  // The monitor's check: this many steps without a completed cycle make a failed check.
  ms monitorStep{750};
  int monitorSteps = 3;
  // Fast-rate pacing: the evaluation is asked for no earlier than `paceLead` before the period
  // ends (when more than `paceSlack` are left), and the next cycle starts `nextCycleDelay` after.
  ms paceSlack{150};
  ms paceLead{100};
  ms nextCycleDelay{50};
  // Stop waits this long for the readers' acknowledgements before it closes the connections;
  // shutdown waits this long for every thread before it joins them.
  ms stopWait{500};
  ms shutdownWait{1100};
  // Stop's and shutdown's waits look again at least this often (the graphics transfer sets its
  // flags without telling anyone).
  ms ackSlice{10};
  // After a graphics read that failed at once, so that a dead line is no busy loop.
  ms graphicsFailurePause{100};
  // The line check at Start: how long the first poll is given to be answered.
  ms lineCheckPause{300};
  // The poll timer's period for an update rate: the rate itself, divided in scaled-down runs.
  int32_t rateDivisor = 1;
  // The serial read time-outs of a run, divided likewise; the gap allowed between two bytes of a
  // frame and a read's fixed wait keep a floor, so that a meter sending at its real line speed
  // on a loaded machine is never cut short.
  int32_t readTimeoutDivisor = 1;
  ms byteGapFloor{0};

  platform::Timeouts readTimeouts(platform::Timeouts t) const {
    if (readTimeoutDivisor <= 1) return t;
    const auto d = static_cast<uint32_t>(readTimeoutDivisor);
    auto scale = [d](uint32_t v) {
      return v == 0 || v == platform::kMaxDword ? v : std::max<uint32_t>(1, v / d);
    };
    const auto floor = static_cast<uint32_t>(byteGapFloor.count());
    t.read.totalMultiplier = scale(t.read.totalMultiplier);
    // The constant is also the whole wait of a read that takes what is there (a VC 506's).
    if (t.read.totalConstant != 0 && t.read.totalConstant != platform::kMaxDword)
      t.read.totalConstant = std::max(scale(t.read.totalConstant), floor);
    if (t.read.interval != 0 && t.read.interval != platform::kMaxDword)
      t.read.interval = std::max(scale(t.read.interval), floor);
    return t;
  }

  // How long a SCPI meter's query waits for its answer.
  ms scpiAnswerLimit() const {
    return ms(readTimeouts(platform::kScpiTimeouts).read.totalConstant);
  }

  // A rate that is no period at all stays as it is: the timer refuses it.
  int32_t timerPeriodMs(int32_t rateMs) const {
    if (rateMs <= 0) return rateMs;
    const int32_t period = rateMs / rateDivisor;
    return period > 0 ? period : 1;
  }

  // The pacing, the monitor's steps, the poll period and the read time-outs divided by `divisor`
  // (the counts stay).
  // Stop's and shutdown's waits stay: they end as soon as the threads answer, and a loaded
  // machine must not turn a slow answer into a failed Stop. The delay before a self-paced cycle's
  // next poll stays too: it is the evaluation's time to take the frames, and a frame still waiting
  // then gets no poll. The line-check pause keeps a floor:
  // a pseudo-terminal's answer needs a few milliseconds whatever the scale.
  static WorkerTiming scaledDown(int32_t divisor) {
    WorkerTiming t;
    auto div = [divisor](ms d) { return ms(d.count() / divisor > 0 ? d.count() / divisor : 1); };
    t.monitorStep = div(t.monitorStep);
    t.paceSlack = div(t.paceSlack);
    t.paceLead = div(t.paceLead);
    t.ackSlice = div(t.ackSlice);
    t.graphicsFailurePause = div(t.graphicsFailurePause);
    t.lineCheckPause = std::max(div(t.lineCheckPause), ms(30));
    t.rateDivisor = divisor;
    t.readTimeoutDivisor = divisor;
    t.byteGapFloor = ms(60);
    return t;
  }
};

}  // namespace vq
