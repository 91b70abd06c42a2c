#pragma once
// The Qt widget of BIGTEXTView, the big-text pane in the right column of the main frame's
// splitter. It forwards size changes, repaints and the view updates to the plain view
// (shell/BigTextView) and keeps the backing image that the view draws into; it is redrawn
// completely whenever it gets the focus (becomes the active view).
//
// Ownership and lifetime: a child of the splitter, made by the frame's pane factory. Registered
// on the message bus as WindowId::BigTextPane from its construction to its destruction. The
// application's objects in `app` and the queue outlive it. Threads: user-interface thread only.

#include <QWidget>

#include "platform/MessageBus.h"
#include "platform/MessageQueue.h"
#include "shell/AppContext.h"
#include "shell/BigTextView.h"
#include "shell/qt/BigTextSurface.h"

namespace vq {

class BigTextPane : public QWidget, public platform::MessageHandler {
 public:
  BigTextPane(AppContext& app, platform::MessageQueue& queue, QWidget* parent);
  // The program's case: the context's bus is the application's message queue (std::bad_cast
  // otherwise).
  BigTextPane(AppContext& app, QWidget* parent);
  ~BigTextPane() override;

  intptr_t handleMessage(const platform::Message& message) override;

  const BigTextView& view() const { return view_; }
  const QImage& surface() const { return surface_.image(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void redraw();

  platform::MessageQueue& queue_;
  BigTextView view_;
  BigTextSurface surface_{*this};
};

}  // namespace vq
