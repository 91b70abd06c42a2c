#pragma once
// A Ui that answers from a script: message boxes take the queued answers in order, file dialogs the
// queued results. Every message box, file dialog and status text is recorded. With its queue empty
// it answers Cancel (a file dialog: cancelled) and records the call as unscripted, so that a test
// sees a question it did not expect. Any thread may call it (the detection asks from its thread).

#include <array>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ui.h"

namespace vq::platform::testing {

struct MessageBoxCall {
  std::string text;
  std::string caption;
  Buttons buttons = Buttons::Ok;
  Answer answer = Answer::Cancel;
  bool scripted = false;  // false: the queue was empty and Cancel was given
};

struct FileDialogCall {
  FileDialogRequest request;
  std::optional<std::string> result;
  bool scripted = false;
};

struct StatusCall {
  int pane = 0;  // as given, also when outside 0..3 (then nothing is shown)
  std::string text;
};

class ScriptedUi : public Ui {
 public:
  void queueAnswer(Answer answer);
  void queueAnswers(std::initializer_list<Answer> answers);
  // A path, or std::nullopt for a dialog the user cancels.
  void queueFileResult(std::optional<std::string> path);

  Answer messageBox(const std::string& text, const std::string& caption, Buttons buttons) override;
  void setStatusText(int pane, const std::string& text) override;
  std::string statusText(int pane) const override;
  std::optional<std::string> fileDialog(const FileDialogRequest& request) override;

  std::vector<MessageBoxCall> messageBoxes() const;
  std::vector<FileDialogCall> fileDialogs() const;
  std::vector<StatusCall> statusHistory() const;
  // Message boxes and file dialogs that found the script empty.
  int unscriptedCount() const;
  std::size_t answersLeft() const;
  // Forgets the records (not the script or the panes' texts).
  void clearRecords();

 private:
  mutable std::mutex mutex_;
  std::deque<Answer> answers_;
  std::deque<std::optional<std::string>> fileResults_;
  std::vector<MessageBoxCall> boxes_;
  std::vector<FileDialogCall> dialogs_;
  std::vector<StatusCall> status_;
  std::array<std::string, 4> panes_;
};

}  // namespace vq::platform::testing
