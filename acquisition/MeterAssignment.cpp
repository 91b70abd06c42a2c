/*
 * Assigns meter types to the ports and gives a port that no graph uses a graph of its own.
 * comMeter() runs the dialog on a model and, if it is confirmed, passes the chosen types to
 * applyMeterTypes(). That function writes the types of all ports first and then fills free graph
 * slots, relying on the small searches for an unused colour and slot.
 */
#include "acquisition/MeterAssignment.h"

#include "acquisition/ComMeterModel.h"
#include "core/Evaluation.h"
#include "core/GraphDefinition.h"

namespace vq {

namespace {

void sendRedraw(SessionEvents& events) {
  events.notify(event::Redraw{.views = event::Chart, .waitFor = event::Chart});
}

// Free slots are skipped, since their source fields may still hold old values.
bool portIsSource(const Tables& tables, int port) {
  for (const GraphRecord& graph : tables.graphs) {
    if (graph.slotFree) continue;
    for (int32_t source : graph.source)
      if (source == port) return true;
  }
  return false;
}

// With colours 0, 1 and 3 in use the result is 2. The fallback 0 needs all kGraphCount colours
// taken, and then no slot is free either.
int32_t lowestUnusedColour(const Tables& tables) {
  for (int32_t colour = 0; colour < kGraphCount; ++colour) {
    bool used = false;
    for (const GraphRecord& graph : tables.graphs)
      if (!graph.slotFree && graph.colour == colour) used = true;
    if (!used) return colour;
  }
  return 0;
}

int lowestFreeSlot(const Tables& tables) {
  for (int slot = 0; slot < kGraphCount; ++slot)
    if (tables.graphs[slot].slotFree) return slot;
  return -1;
}

}  // namespace

bool comMeterEnabled(bool measurementRunning, bool detectionRunning, bool playbackActive) {
  return !measurementRunning && !detectionRunning && !playbackActive;
}

bool comMeter(const MeterAssignmentContext& ctx) {
  ComMeterModel model(ctx.catalogue, ctx.tables);
  if (ctx.paths != nullptr)
    for (int p = 0; p < kPortCount; ++p) model.setDevicePath(p, ctx.paths->path(p));
  // On cancel neither paths nor types are written, but the chart is still redrawn.
  if (!ctx.dialogs.runComMeter(model)) {
    sendRedraw(ctx.events);
    return false;
  }
  if (ctx.paths != nullptr)
    for (int p = 0; p < kPortCount; ++p) ctx.paths->setPath(p, model.devicePath(p));
  std::array<int, kPortCount> types{};
  for (int p = 0; p < kPortCount; ++p) types[p] = model.chosenType(p);
  applyMeterTypes(ctx.tables, ctx.events, types);
  return true;
}

void assignMeterType(PortRecord& port, int meterType) {
  port.meterType = static_cast<int8_t>(meterType);
  // A port that loses its meter keeps its last countRange.
  if (meterType != meter::None) port.countRange = countRangeOf(meterType);
}

int applyMeterTypes(Tables& tables, SessionEvents& events,
                    const std::array<int, kPortCount>& types) {
  for (int p = 0; p < kPortCount; ++p) {
    // A type outside the known range is treated as no meter.
    const int type = types[p] > 0 && types[p] < meter::Count ? types[p] : meter::None;
    assignMeterType(tables.ports[p], type);
  }

  int created = 0;
  for (int p = 0; p < kPortCount; ++p) {
    const PortRecord& port = tables.ports[p];
    // Checked against the current table, so slots and colours taken by graphs made earlier in this
    // loop count as used.
    if (port.meterType == meter::None || portIsSource(tables, p)) continue;
    const int32_t colour = lowestUnusedColour(tables);
    const int slot = lowestFreeSlot(tables);
    if (slot < 0) return created;  // no room: no adjustment and no redraw
    GraphRecord& graph = tables.graphs[slot];
    graph.slotFree = false;
    graph.source[0] = p;
    graph.source[1] = kNoSource;
    graph.source[2] = kNoSource;
    graph.colour = colour;
    graph.operation[0] = graph.operation[1] = op::None;
    for (int i = 0; i < 3; ++i) {
      graph.correctionOp[i] = op::None;
      graph.correction[i] = 0.0f;
    }
    // Both counts start from the range that assignMeterType() has just set for the port.
    graph.displayCounts = port.countRange;
    graph.sourceCounts = port.countRange;
    tables.unitsDirty = true;
    ++created;
  }
  if (created == 0) return 0;
  adjust4000Counts(tables);
  sendRedraw(events);
  return created;
}

}  // namespace vq
