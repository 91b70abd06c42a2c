#pragma once
// The cursor panel, a dock of the main frame: while it is shown the chart takes cursor A (click,
// Left/Right) and cursor B (Shift+click, Shift+Left/Right) and draws them; the panel shows the
// cursor table (each graph's value at A and at B, Δt, the change and its rate), refreshed twice a
// second, with Copy (the table as text to the clipboard).
//
// Ownership: a child of the main frame; the chart widget must outlive it.
// Threads: user-interface thread only.

#include <QDockWidget>
#include <QTimer>
#include <string>

#include "displays/qt/ChartWidget.h"
#include "shell/AppContext.h"

class QPlainTextEdit;
class QPushButton;

namespace vq {

class CursorPanel : public QDockWidget {
 public:
  CursorPanel(AppContext& app, ChartWidget& chart, QWidget* parent);
  ~CursorPanel() override;

  // The texts of the language in use.
  void setLanguage(Language language);
  void refresh();
  std::string tableText();

 private:
  AppContext& app_;
  ChartWidget& chart_;
  QPlainTextEdit* text_ = nullptr;
  QPushButton* copy_ = nullptr;
  QTimer refresh_;
};

}  // namespace vq
