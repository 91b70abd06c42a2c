#pragma once
// Stand-in for the big-text pane beside the chart until BIGTEXTView takes its place (the frame
// makes the pane through a factory, so the swap is one line in the application). It is a
// receiver of UM_VIEW_UPDATE like the real pane and shows each active graph's newest value in
// the graph's colour, so a measurement can be watched.
//
// Ownership: a child of the main frame's splitter; registered on the bus as
// WindowId::BigTextPane while it exists. Threads: user-interface thread only.

#include <QWidget>

#include "platform/MessageBus.h"
#include "platform/MessageQueue.h"
#include "shell/AppContext.h"

namespace vq {

class BigTextPlaceholder : public QWidget, public platform::MessageHandler {
 public:
  BigTextPlaceholder(AppContext& app, platform::MessageQueue& queue, QWidget* parent);
  ~BigTextPlaceholder() override;

  intptr_t handleMessage(const platform::Message& message) override;
  int samplesShown() const { return samplesShown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppContext& app_;
  platform::MessageQueue& queue_;
  int samplesShown_ = 0;
};

}  // namespace vq
