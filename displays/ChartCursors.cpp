/*
 * Ties cursors to ring entries and writes the comparison of the two as text. A mark is a slot plus
 * the time stamp read there by markAt; holdsEntry compares both with the ring again, and
 * dropStale, cursorSpan and cursorTable rely on it before they use a mark. Order in time is judged
 * by an entry's age from the oldest one, since slot numbers wrap around. No state is kept here:
 * the ring is read, and dropStale changes just the marks it is called on.
 */
#include "displays/ChartCursors.h"

#include <cstdio>
#include <string_view>

#include "core/FormatValue.h"
#include "core/Windows1252.h"
#include "displays/DateTimeText.h"

namespace vq {
namespace {

// The slot's age from the oldest entry; count() or more for a slot beyond the entries.
int32_t ageOf(const SampleRing& ring, int32_t slot) {
  // Adding the capacity keeps the remainder from going negative after a wrap: with capacity 100
  // and the oldest entry in slot 90, slot 5 has age (5 - 90 + 100) % 100 = 15.
  const int32_t capacity = ring.capacity();
  return (slot - ring.oldest() + capacity) % capacity;
}

// The range check comes first, because ageOf folds an out-of-range slot onto a valid age.
bool isEntry(const SampleRing& ring, int32_t slot) {
  return slot >= 0 && slot < ring.capacity() && ageOf(ring, slot) < ring.count();
}

double secondsOf(const SampleTime& t) { return t.seconds + t.millis / 1000.0; }

// A value as the legend writes it, without its padding, in UTF-8.
std::string valueText(double value, const GraphRecord& graph, Language lang) {
  char text[kValueTextSize];
  const int n = formatValue(text, sizeof text, static_cast<float>(value), graph, lang);
  std::string_view shown(text, n);
  while (!shown.empty() && shown.front() == ' ') shown.remove_prefix(1);
  while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
  return utf8FromWindows1252(shown);
}

// A cell wider than the column is written whole and shifts the rest of its line; the leading space
// still separates it from the cell before.
void appendCell(std::string& line, const std::string& cell, std::size_t width) {
  line += ' ';
  // Fields are padded by characters shown, not bytes: "°" and "µ" take two bytes in UTF-8.
  std::size_t shown = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts the
  // characters.
  for (const char c : cell) shown += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (shown < width) line.append(width - shown, ' ');
  line += cell;
}

}  // namespace

void CursorPair::dropStale(const SampleRing& ring) {
  for (std::optional<CursorMark>& mark : marks) {
    if (mark && !holdsEntry(ring, *mark)) mark.reset();
  }
}

std::optional<CursorMark> markAt(const SampleRing& ring, int32_t slot) {
  if (!isEntry(ring, slot) || ring.slot(slot).kind != entry::Sample) return std::nullopt;
  return CursorMark{slot, ring.slot(slot).time};
}

// The slot alone is not enough: once the ring wraps or is refilled, the same slot holds another
// sample, which the time stamp gives away.
bool holdsEntry(const SampleRing& ring, const CursorMark& mark) {
  if (!isEntry(ring, mark.slot)) return false;
  const SampleRecord& record = ring.slot(mark.slot);
  return record.kind == entry::Sample && record.time.seconds == mark.time.seconds &&
         record.time.millis == mark.time.millis;
}

std::optional<int32_t> neighbourSample(const SampleRing& ring, int32_t slot, int direction) {
  if (!isEntry(ring, slot)) return std::nullopt;
  const int32_t capacity = ring.capacity();
  // Walks by age rather than by slot, so the search crosses the end of the slot array but stops at
  // the oldest and newest entries.
  for (int32_t age = ageOf(ring, slot) + direction; age >= 0 && age < ring.count();
       age += direction) {
    const int32_t s = (ring.oldest() + age) % capacity;
    if (ring.slot(s).kind == entry::Sample) return s;
  }
  return std::nullopt;
}

std::pair<int32_t, int32_t> cursorSpan(const SampleRing& ring, const CursorPair& cursors) {
  const std::optional<CursorMark>& a = cursors[Cursor::A];
  const std::optional<CursorMark>& b = cursors[Cursor::B];
  if (!a || !b || !holdsEntry(ring, *a) || !holdsEntry(ring, *b)) return {-1, -1};
  // With capacity 100 and the oldest entry in slot 90, A in slot 5 (age 15) is later than B in
  // slot 95 (age 5), and the span is {95, 6}. The end is exclusive and may wrap to 0; it equals
  // the first slot when the span covers a full ring.
  const bool aFirst = ageOf(ring, a->slot) <= ageOf(ring, b->slot);
  const int32_t first = aFirst ? a->slot : b->slot;
  const int32_t last = aFirst ? b->slot : a->slot;
  return {first, (last + 1) % ring.capacity()};
}

std::string cursorTimeText(const SampleTime& time, platform::Clock& clock, Language lang) {
  char text[kDateTimeTextSize];
  const int n = formatDateTime(text, sizeof text, clock.toLocal(time.seconds), lang);
  char millis[8];
  std::snprintf(millis, sizeof millis, "%c%03d", lang == Language::German ? ',' : '.',
                time.millis % 1000);
  return std::string(text, n) + millis;
}

std::string cursorTable(const Tables& tables, const CursorPair& cursors, platform::Clock& clock,
                        Language lang) {
  const bool german = lang == Language::German;
  const SampleRing& ring = tables.ring;
  // A stale mark counts as a missing cursor here and is not reset, as the pair is const.
  const auto at = [&](Cursor c) -> const SampleRecord* {
    const std::optional<CursorMark>& mark = cursors[c];
    return mark && holdsEntry(ring, *mark) ? &ring.slot(mark->slot) : nullptr;
  };
  const SampleRecord* a = at(Cursor::A);
  const SampleRecord* b = at(Cursor::B);

  std::string out;
  out += "A  " + (a ? cursorTimeText(a->time, clock, lang) : std::string("-")) + "\n";
  out += "B  " + (b ? cursorTimeText(b->time, clock, lang) : std::string("-")) + "\n";
  double seconds = 0;
  if (a && b) {
    // Signed: negative when B lies before A. The rate still comes out right, since the change is B
    // minus A as well.
    seconds = secondsOf(b->time) - secondsOf(a->time);
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%.3f s", seconds);
    std::string dt(text, n);
    if (german) {
      for (char& c : dt)
        if (c == '.') c = ',';
    }
    out += "\xCE\x94t " + dt + "\n";  // Δt
  } else {
    out += "\xCE\x94t -\n";
  }

  constexpr std::size_t kWidth = 14;
  std::string header = german ? "Kurve" : "graph";
  appendCell(header, "A", kWidth);
  appendCell(header, "B", kWidth);
  appendCell(header, "B \xE2\x88\x92 A", kWidth);  // B − A
  // Two characters wider than the others, for the "/s" after each rate.
  appendCell(header, german ? "\xC3\x84nderung/s" : "change/s", kWidth + 2);
  out += header + "\n";
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = tables.graphs[g];
    if (graph.slotFree) continue;
    const bool validA = a && a->graphValid[g];
    const bool validB = b && b->graphValid[g];
    char name[8];
    // Three spaces after a one-digit graph number make the name as wide as the five-letter header
    // word, so the columns line up.
    std::snprintf(name, sizeof name, "g%d   ", g + 1);
    std::string line(name);
    appendCell(line, validA ? valueText(a->graphValue[g], graph, lang) : "-", kWidth);
    appendCell(line, validB ? valueText(b->graphValue[g], graph, lang) : "-", kWidth);
    if (validA && validB) {
      // Subtracted in double, so that the rate is divided from the unrounded difference; valueText
      // narrows to float just for the display.
      const double change = double(b->graphValue[g]) - double(a->graphValue[g]);
      appendCell(line, valueText(change, graph, lang), kWidth);
      // Both cursors on the same sample give 0 seconds, and the rate is left open instead of
      // dividing by zero.
      appendCell(line, seconds != 0 ? valueText(change / seconds, graph, lang) + "/s" : "-",
                 kWidth + 2);
    } else {
      appendCell(line, "-", kWidth);
      appendCell(line, "-", kWidth + 2);
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace vq
