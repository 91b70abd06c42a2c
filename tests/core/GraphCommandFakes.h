#pragma once
// Fakes for the graph command tests: a Ui that records boxes and status texts, a bus that counts
// the chart redraws, and dialogs that play a scripted user on the models. Single-threaded.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/GraphChooserModel.h"
#include "core/GraphDefinition.h"
#include "core/GraphDialogModel.h"
#include "core/GraphDialogs.h"
#include "core/Tables.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"
#include "platform/MessageBus.h"
#include "platform/Ui.h"

namespace vq::graphtest {

class RecordingUi : public platform::Ui {
 public:
  platform::Answer messageBox(const std::string& text, const std::string&,
                              platform::Buttons) override {
    boxes.push_back(text);
    return platform::Answer::Ok;
  }
  void setStatusText(int pane, const std::string& text) override {
    if (pane >= 0 && pane < 4) panes[pane] = text;
  }
  std::string statusText(int pane) const override {
    return pane >= 0 && pane < 4 ? panes[pane] : std::string();
  }
  std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return {}; }

  std::vector<std::string> boxes;
  std::string panes[4];
};

class RedrawCountingBus : public platform::MessageBus {
 public:
  bool post(platform::ReceiverId, platform::Message) override { return true; }
  intptr_t send(platform::ReceiverId target, platform::Message m) override {
    if (target == WindowId::ChartView && std::holds_alternative<platform::msg::Redraw>(m)) {
      ++redraws;
    }
    return 0;
  }
  int redraws = 0;
};

// The user: a function that acts on the model and returns whether OK was pressed.
class ScriptedDialogs : public GraphDialogs {
 public:
  bool runGraphDialog(GraphDialogModel& model, int graphNumber) override {
    ++dialogRuns;
    lastGraphNumber = graphNumber;
    return onDialog ? onDialog(model) : true;
  }
  bool runGraphChooser(GraphChooserModel& model) override {
    ++chooserRuns;
    return onChooser ? onChooser(model) : false;
  }
  std::function<bool(GraphDialogModel&)> onDialog;
  std::function<bool(GraphChooserModel&)> onChooser;
  int dialogRuns = 0;
  int chooserRuns = 0;
  int lastGraphNumber = 0;
};

// A graph table, port table and the services the commands need.
struct GraphFixture {
  GraphFixture() { catalogue.applyLanguage(Language::English); }

  GraphCommandContext context() {
    return {tables, catalogue, ui, views, dialogs, measurementRunning};
  }

  GraphRecord& activate(int slot, int32_t source, int32_t colour) {
    GraphRecord& g = tables.graphs[slot];
    g.slotFree = false;
    g.source[0] = source;
    g.colour = colour;
    return g;
  }

  Tables tables;
  Catalogue catalogue;
  RecordingUi ui;
  RedrawCountingBus bus;
  ViewRouter views{bus};
  ScriptedDialogs dialogs;
  bool measurementRunning = false;
};

}  // namespace vq::graphtest
