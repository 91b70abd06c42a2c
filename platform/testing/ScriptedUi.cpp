/*
 * Pairs queues filled by the test with the questions put to the user interface, and logs each
 * exchange. One mutex guards queues, logs and pane texts, so concurrent calls are served one at a
 * time. No call waits for an answer to be queued, so the script must be in place before the
 * question comes.
 */
#include "platform/testing/ScriptedUi.h"

namespace vq::platform::testing {

void ScriptedUi::queueAnswer(Answer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

void ScriptedUi::queueAnswers(std::initializer_list<Answer> answers) {
  std::lock_guard lock(mutex_);
  answers_.insert(answers_.end(), answers);
}

void ScriptedUi::queueFileResult(std::optional<std::string> path) {
  std::lock_guard lock(mutex_);
  fileResults_.push_back(std::move(path));
}

Answer ScriptedUi::messageBox(const std::string& text, const std::string& caption,
                              Buttons buttons) {
  std::lock_guard lock(mutex_);
  // The flag is taken before the pop, so it tells a queued Cancel from the fallback one. The
  // answer is not checked against the buttons offered.
  MessageBoxCall call{text, caption, buttons, Answer::Cancel, !answers_.empty()};
  if (call.scripted) {
    call.answer = answers_.front();
    answers_.pop_front();
  }
  boxes_.push_back(call);
  return call.answer;
}

void ScriptedUi::setStatusText(int pane, const std::string& text) {
  std::lock_guard lock(mutex_);
  status_.push_back({pane, text});
  if (pane >= 0 && pane < static_cast<int>(panes_.size())) panes_[pane] = text;
}

std::string ScriptedUi::statusText(int pane) const {
  std::lock_guard lock(mutex_);
  if (pane < 0 || pane >= static_cast<int>(panes_.size())) return {};
  return panes_[pane];
}

std::optional<std::string> ScriptedUi::fileDialog(const FileDialogRequest& request) {
  std::lock_guard lock(mutex_);
  // A queued std::nullopt and an empty queue give the caller the same result; only the scripted
  // flag tells them apart.
  FileDialogCall call{request, std::nullopt, !fileResults_.empty()};
  if (call.scripted) {
    call.result = fileResults_.front();
    fileResults_.pop_front();
  }
  dialogs_.push_back(call);
  return call.result;
}

std::vector<MessageBoxCall> ScriptedUi::messageBoxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

std::vector<FileDialogCall> ScriptedUi::fileDialogs() const {
  std::lock_guard lock(mutex_);
  return dialogs_;
}

std::vector<StatusCall> ScriptedUi::statusHistory() const {
  std::lock_guard lock(mutex_);
  return status_;
}

int ScriptedUi::unscriptedCount() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  // Counted from the logs, so clearRecords() brings the number back to 0.
  for (const auto& b : boxes_) n += b.scripted ? 0 : 1;
  for (const auto& d : dialogs_) n += d.scripted ? 0 : 1;
  return n;
}

// Covers message box answers only; file results still queued are not included.
std::size_t ScriptedUi::answersLeft() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

void ScriptedUi::clearRecords() {
  std::lock_guard lock(mutex_);
  boxes_.clear();
  dialogs_.clear();
  status_.clear();
}

}  // namespace vq::platform::testing
