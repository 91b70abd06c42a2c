#pragma once
// A Ui without windows, for the command-line tools: it keeps the four status panes and has no
// file dialog; each tool answers message boxes its own way.

#include <array>
#include <optional>
#include <string>

#include "platform/Ui.h"

namespace vq::platform {

class WindowlessUi : public Ui {
 public:
  void setStatusText(int pane, const std::string& text) override {
    if (pane >= 0 && pane < kPanes) panes_[pane] = text;
  }
  std::string statusText(int pane) const override {
    return pane >= 0 && pane < kPanes ? panes_[pane] : std::string();
  }
  std::optional<std::string> fileDialog(const FileDialogRequest&) override { return std::nullopt; }

 protected:
  static constexpr int kPanes = 4;

 private:
  std::array<std::string, kPanes> panes_;
};

}  // namespace vq::platform
