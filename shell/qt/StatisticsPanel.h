#pragma once
// The statistics panel, a dock of the main frame: the statistics table of the graphs over the run
// since Start or Restart, or over what the chart shows, refreshed twice a second while it is
// shown, with Reset and Copy (the table as text to the clipboard). The figures come from a
// StatisticsBoard that hears the session.
//
// Ownership: a child of the main frame; the session and the chart view must outlive it.
// Threads: user-interface thread only.

#include <QDockWidget>
#include <QTimer>
#include <functional>
#include <string>
#include <utility>

#include "acquisition/MeasurementSession.h"
#include "shell/AppContext.h"
#include "shell/StatisticsBoard.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace vq {

class StatisticsPanel : public QDockWidget {
 public:
  // `shownSlots`: the chart's first drawn ring slot and the slot after its newest drawn one;
  // `cursorSlots` likewise the earlier cursor's slot and the one after the later cursor's
  // (-1 first while not both cursors are placed).
  using SlotRange = std::function<std::pair<int32_t, int32_t>()>;
  StatisticsPanel(AppContext& app, MeasurementSession& session, SlotRange shownSlots,
                  SlotRange cursorSlots, QWidget* parent);
  ~StatisticsPanel() override;

  // The texts of the language in use.
  void setLanguage(Language language);
  void refresh();
  std::string tableText();
  StatisticsBoard& board() { return board_; }
  QComboBox* scopeBox() const { return scope_; }

 private:
  AppContext& app_;
  MeasurementSession& session_;
  SlotRange shownSlots_;
  SlotRange cursorSlots_;
  StatisticsBoard board_;
  QComboBox* scope_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* copy_ = nullptr;
  QTimer refresh_;
};

}  // namespace vq
