#pragma once
// The dialogs, commands and display windows that the frame and the chart view hand on: one
// object, made by the application for the whole run, that the dialogs' implementation fills in.
// Every function has a safe default that shows nothing: a modal dialog answers Cancel, a command
// does nothing, no display window is ever open. So the frame and its commands work (and are
// tested) before the real dialogs exist.
//
// Threads: user-interface thread only (the detection's meter type question is handed over to the
// user-interface thread before it gets here).

#include <optional>

#include "acquisition/AcquisitionDialogs.h"
#include "core/AppSettings.h"
#include "core/GraphDialogs.h"
#include "shell/CommandState.h"

namespace vq {

class LanguageDialog;
class MeterTypeDialogModel;

class Dialogs : public AcquisitionDialogs, public GraphDialogs {
 public:
  ~Dialogs() override = default;

  // --- modal dialogs bound to the models of core/ and acquisition/; true when left with OK ---
  bool runStartProblem(StartProblemModel&) override { return false; }
  bool runComMeter(ComMeterModel&) override { return false; }
  bool runGraphDialog(GraphDialogModel&, int /*graphNumber*/) override { return false; }
  bool runGraphChooser(GraphChooserModel&) override { return false; }
  // The detection's meter type question.
  virtual bool runMeterTypeDialog(MeterTypeDialogModel&) { return false; }
  // The language dialog; null: the frame uses a plain language choice of its own.
  virtual LanguageDialog* languageDialog() { return nullptr; }

  // --- commands ---
  virtual void options() {}       // the Options dialog, chart view command
  virtual void about() {}         // the About box, chart view command
  virtual void print() {}         // Print, Ctrl+P: the chart view, or the X-Y display when active
  virtual void preview() {}       // print preview of the chart view
  virtual void printerSetup() {}  // the printer set-up dialog
  virtual void helpTopics() {}    // "&Hilfethemen" / "&Helpitems": contents of the help file
  virtual void contextHelp() {}   // F1: help for the current context

  // --- display windows: big text, bar graph, pointer meter, X-Y ---
  virtual bool displayWindowOpen(DisplayWindow) const { return false; }
  // The window command (the X-Y command checks for two active graphs itself).
  virtual void openDisplayWindow(DisplayWindow) {}
  // The current rectangle of an open window, for the settings; nothing when it is closed.
  virtual std::optional<WindowBox> displayWindowBox(DisplayWindow) const { return std::nullopt; }
  // Program end: the windows still open are destroyed (X-Y, pointer meter, big text, bar graph),
  // each storing its box.
  virtual void closeDisplayWindows() {}
};

}  // namespace vq
