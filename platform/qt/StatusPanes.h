#pragma once
// The main frame's status bar, on which the Qt Ui shows the status texts.

#include <QString>

namespace vq::platform {

class StatusPanes {
 public:
  virtual ~StatusPanes() = default;
  // UI thread; pane 0..3.
  virtual void showStatusText(int pane, const QString& text) = 0;
};

}  // namespace vq::platform
