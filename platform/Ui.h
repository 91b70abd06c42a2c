#pragma once
// What the logic asks of the user interface: message boxes, status panes and file dialogs. The Qt
// backend shows real dialogs (on the user-interface thread, also when a worker asks); tests use a
// scripted backend from platform/testing. Subsystems add their own dialogs as further virtual
// functions with a safe default, so that backends that do not know them still compile.
//
// Texts are UTF-8 (catalogue texts) or Windows-1252 where they come from files and frames; the Qt
// backend converts at the edge.

#include <optional>
#include <string>

namespace vq::platform {

enum class Buttons { Ok, OkCancel, RetryCancel, YesNo };
enum class Answer { Ok, Cancel, Retry, Yes, No };

struct FileDialogRequest {
  bool save = true;              // save dialog (with overwrite confirmation) or open dialog
  std::string defaultExtension;  // "CMM"
  std::string initialName;       // "*.CMM"
};

class Ui {
 public:
  virtual ~Ui() = default;

  virtual Answer messageBox(const std::string& text, const std::string& caption,
                            Buttons buttons) = 0;
  // Status panes 0..3 of the main frame; ignored while the frame does not exist.
  virtual void setStatusText(int pane, const std::string& text) = 0;
  virtual std::string statusText(int pane) const = 0;
  // Returns the chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> fileDialog(const FileDialogRequest& request) = 0;
};

}  // namespace vq::platform
