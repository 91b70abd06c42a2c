/*
 * Turns the frames of the metered ports into one sample per run. onEvaluate copies the frames,
 * releases them to the readers, decodes the copies, follows mode and unit letters, offers the run
 * to the recorder and then fills a ring record with port and graph values. Letters are settled
 * before the sample is stored, because a confirmed change drops the port's history. graphValues
 * and rebuildUnitTexts walk the same graph definitions from left to right, one for numbers and one
 * for unit texts. A run without a valid reading ends after the status message and leaves no
 * sample.
 */
#include "core/Evaluation.h"

#include <atomic>

namespace vq {

namespace {

// Single Windows-1252 bytes, so a letter with its power takes two of the four bytes a unit text
// can hold.
constexpr unsigned char kSquared = 0xB2;
constexpr unsigned char kCubed = 0xB3;

// The fields one change-tracking pass works on.
struct Tracked {
  char* current;
  char* candidate;
  std::atomic<bool>& pending;
};

// A new letter is taken only when two consecutive runs agree (or while the ring is nearly empty);
// a confirmed change drops the port's history, which was measured in another unit or mode.
void trackChange(Tables& tables, int port, char letter, Tracked field, bool& changeSeen,
                 int32_t updateRateMs, const SampleTime& now) {
  if (letter == field.current[0]) {
    field.pending.store(false);
    return;
  }
  // The first sighting only notes the letter. With V accepted, the runs A, A switch to A on the
  // second, while A, V ends the wait and leaves V.
  if (!field.pending.load()) {
    field.candidate[0] = letter;
    field.pending.store(true);
    return;
  }
  // Set from the second differing run on, even when the letter is not yet accepted, so the unit
  // texts are rebuilt in that case too.
  changeSeen = true;
  if (tables.ring.count() < 2) {
    field.current[0] = letter;
    field.pending.store(false);
  } else if (letter == field.candidate[0]) {
    invalidatePort(tables, port, updateRateMs, now);
    field.current[0] = letter;
    field.pending.store(false);
  } else {
    // Still waiting, now for this letter: it has to come again in the next run.
    field.candidate[0] = letter;
  }
}

float corrected(float value, int32_t correctionOp, float correction) {
  switch (correctionOp) {
    case op::Add:
      return value + correction;
    case op::Sub:
      return value - correction;
    case op::Mul:
      return value * correction;
    case op::Div:
      // A zero divisor here gives 0 and keeps the source usable, whereas combine() drops the
      // graph's value.
      return correction == 0.0f ? 0.0f : value / correction;
    default:
      return value;
  }
}

// Source k of the graph, corrected; false when it has no reading in this record.
bool sourceValue(const GraphRecord& graph, const SampleRecord& record, int k, float& out) {
  const int32_t port = graph.source[k];
  if (port < 0 || port >= kPortCount || !record.portValid[port]) return false;
  out = corrected(record.portValue[port], graph.correctionOp[k], graph.correction[k]);
  return true;
}

// Combines value with source k by operation; false when the graph has no value in this record.
[[gnu::always_inline]] inline bool combine(const GraphRecord& graph, const SampleRecord& record,
                                           int32_t operation, int k, float& value) {
  float operand;
  if (!sourceValue(graph, record, k, operand)) return false;
  switch (operation) {
    case op::Add:
      value = value + operand;
      break;
    case op::Sub:
      value = value - operand;
      break;
    case op::Mul:
      value = value * operand;
      break;
    case op::Div:
      if (operand == 0.0f) return false;
      value = value / operand;
      break;
    default:
      break;
  }
  return true;
}

// The working unit of a graph while its rule runs: letter L and text T (at most 4 bytes).
struct UnitResult {
  char letter;
  char text[5];

  void set(char single) {
    letter = single;
    text[0] = single;
    text[1] = 0;
  }
  bool isSquareOf(char l) const {
    // The cast matters where char is signed: the stored byte would compare as -78, never as 0xB2.
    return text[0] == l && static_cast<unsigned char>(text[1]) == kSquared && text[2] == 0;
  }
};

bool isPair(char a, char b, char x, char y) { return (a == x && b == y) || (a == y && b == x); }

char unitLetterOf(const Tables& tables, int32_t port) {
  return (port >= 0 && port < kPortCount) ? tables.ports[port].unitCode[0] : 0;
}

void combineUnitFirst(UnitResult& r, int32_t operation, char u2) {
  switch (operation) {
    case op::Add:
    case op::Sub:
      if (u2 != r.letter) r.set('?');
      break;
    case op::Mul:
      // The letter stays plain while the text becomes squared, so combineUnitSecond can recognise
      // the square and make it a cube.
      if (u2 == r.letter) {
        r.text[0] = r.letter;
        r.text[1] = static_cast<char>(kSquared);
        r.text[2] = 0;
      } else if (isPair(r.letter, u2, 'A', 'V')) {
        r.set('W');
      } else if (isPair(r.letter, u2, 'O', 'A')) {
        r.set('V');
      } else {
        r.set('?');
      }
      break;
    case op::Div:
      if (u2 == r.letter) {
        r.set(' ');
      } else if (r.letter == 'V' && u2 == 'A') {
        r.set('O');
      } else if (r.letter == 'O' && u2 == 'V') {
        r.letter = '1';
        std::memcpy(r.text, "1/A", 4);
      } else if (r.letter == 'A' && u2 == 'V') {
        r.set('S');
      } else {
        r.set('?');
      }
      break;
    default:
      break;
  }
}

void combineUnitSecond(UnitResult& r, int32_t operation, char u3) {
  switch (operation) {
    case op::Add:
    case op::Sub:
      if (u3 != r.letter) r.set('?');
      break;
    case op::Mul:
      // Among products only a third equal factor has a unit: A, A and A give A cubed, while V, A
      // and then any unit give a question mark.
      if (r.isSquareOf(r.letter) && u3 == r.letter) {
        r.text[1] = static_cast<char>(kCubed);
      } else {
        r.set('?');
      }
      break;
    case op::Div:
      r.set('?');
      break;
    default:
      break;
  }
}

}  // namespace

Evaluator::Evaluator(Tables& tables, SessionEvents& events, platform::Clock& clock,
                     const Catalogue& catalogue, const int32_t& updateRateMs)
    : tables_(tables),
      events_(events),
      clock_(clock),
      catalogue_(catalogue),
      updateRateMs_(updateRateMs) {}

void Evaluator::onEvaluate() {
  // One time serves the recorder, the sample and any history drop of this run.
  const SampleTime now = clock_.now();

  // Every frame is copied before any frameReady is cleared: a reader refills a frame only after
  // its flag is clear again.
  for (int p = 0; p < kPortCount; ++p) {
    PortRecord& port = tables_.ports[p];
    if (port.meterType == meter::None) continue;
    (void)port.frameReady.load(std::memory_order_acquire);
    // The acquire load above matters for its ordering, not its result: bytes written before a
    // release store of the flag are visible to this copy.
    frames_[p] = port.frame;
  }
  for (PortRecord& port : tables_.ports) port.frameReady.store(false, std::memory_order_release);

  int validCount = 0;
  for (int p = 0; p < kPortCount; ++p) {
    const PortRecord& port = tables_.ports[p];
    readings_[p] = port.meterType == meter::None
                       ? Reading{}
                       : decode(port.meterType, frames_[p], port.countRange);
    if (readings_[p].valid) ++validCount;
  }

  // Returning here leaves unitsDirty, pending letters and the ring as they are for a later run.
  if (validCount == 0) {
    events_.notify(event::Status{catalogue_.text(Row::InvalidValue)});
    noValuesShown_ = true;
    return;
  }
  if (noValuesShown_) {
    events_.notify(event::Status{"  "});
    noValuesShown_ = false;
  }

  // A port whose decoder set no letter takes no part in that letter's tracking.
  bool changeSeen = false;
  for (int p = 0; p < kPortCount; ++p) {
    PortRecord& port = tables_.ports[p];
    if (port.meterType == meter::None || readings_[p].modeLetter == 0) continue;
    trackChange(tables_, p, readings_[p].modeLetter,
                {port.modeCode, port.modeCandidate, port.modePending}, changeSeen, updateRateMs_,
                now);
  }
  for (int p = 0; p < kPortCount; ++p) {
    PortRecord& port = tables_.ports[p];
    if (port.meterType == meter::None || readings_[p].unitLetter == 0) continue;
    trackChange(tables_, p, readings_[p].unitLetter,
                {port.unitCode, port.unitCandidate, port.unitPending}, changeSeen, updateRateMs_,
                now);
  }

  // unitsDirty lets a graph stored by graphNew or graphChange get its unit text without any letter
  // changing.
  if (changeSeen || tables_.unitsDirty) {
    tables_.unitsDirty = false;
    rebuildUnitTexts(tables_, frames_);
    events_.notify(event::Redraw{.views = event::BigText | event::Chart | event::XY});
  }

  // A failed write is only reported; the sample still goes into the ring.
  if (sink_ != nullptr && sink_->isRecording() && !sink_->writeRun(now, readings_))
    events_.notify(event::RecordingFailed{});

  SampleRecord& sample = tables_.ring.beginSample();
  sample.kind = entry::Sample;
  sample.time = now;
  for (int p = 0; p < kPortCount; ++p) {
    const Reading& reading = readings_[p];
    sample.portValid[p] = reading.valid;
    // An invalid port leaves portValue untouched, so readers must look at portValid first.
    if (reading.valid) sample.portValue[p] = reading.value();
  }
  // Needs the port fields just filled, and has to finish before advance() moves the ring on.
  graphValues(tables_.graphs, sample);
  tables_.ring.advance();

  if (tables_.chartViewExists) events_.notify(event::SampleAppended{});
}

void graphValues(const std::array<GraphRecord, kGraphCount>& graphs, SampleRecord& record) {
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = graphs[g];
    // Cleared first, so that each continue below leaves the graph without a value.
    record.graphValid[g] = false;
    if (graph.slotFree) continue;

    // Left to right, no precedence: ((s1 c1) op1 (s2 c2)) op2 (s3 c3).
    float value;
    if (!sourceValue(graph, record, 0, value)) continue;
    if (graph.operation[0] != op::None && !combine(graph, record, graph.operation[0], 1, value))
      continue;
    // Works on the result so far: 2 + 3 * 4 gives 20, not 14.
    if (graph.operation[1] != op::None && !combine(graph, record, graph.operation[1], 2, value))
      continue;
    record.graphValue[g] = value;
    record.graphValid[g] = true;
  }
}

void rebuildUnitTexts(Tables& tables, const std::array<Frame, kPortCount>& frames) {
  for (GraphRecord& graph : tables.graphs) {
    if (graph.slotFree) continue;
    const int32_t first = graph.source[0];
    const bool firstIsPort = first >= 0 && first < kPortCount;

    UnitResult r{};
    r.letter = unitLetterOf(tables, first);
    const MeterRow* row = firstIsPort ? meterRow(tables.ports[first].meterType) : nullptr;
    const bool gdmFahrenheit = row != nullptr && row->fahrenheitAfterO && frames[first][0] == 'O';
    unitTextOfLetter(r.letter, gdmFahrenheit, r.text);

    // The accepted letters are used, not this run's decoded ones, so a single differing run does
    // not switch a unit letter.
    if (graph.operation[0] != op::None)
      combineUnitFirst(r, graph.operation[0], unitLetterOf(tables, graph.source[1]));
    if (graph.operation[1] != op::None)
      combineUnitSecond(r, graph.operation[1], unitLetterOf(tables, graph.source[2]));

    if (firstIsPort && tables.ports[first].modeCode[0] == 'A') {
      // Cuts the text to its first byte plus the tilde, V becoming V~; the first source's mode
      // alone decides.
      r.text[1] = '~';
      r.text[2] = 0;
    }
    // The record's size sets the length, so unitText may not be larger than the five bytes of
    // r.text.
    std::memcpy(graph.unitText, r.text, sizeof graph.unitText);
    graph.unitText[sizeof graph.unitText - 1] = 0;
  }
}

}  // namespace vq
