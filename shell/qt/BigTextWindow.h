#pragma once
// The Qt widget of BigView, the client of the big-text display window. It forwards size
// changes (also msg::ViewResize), repaints and the view updates to the plain view (shell/BigView)
// and keeps the backing image that the view draws into.
//
// Ownership and lifetime: made by DisplayWindows as the client of the big-text window and
// destroyed with it; DisplayWindows registers it on the bus as WindowId::BigView while the window
// is open. The application's objects in `app` outlive it. Threads: user-interface thread only.

#include <QWidget>

#include "platform/MessageBus.h"
#include "shell/AppContext.h"
#include "shell/BigView.h"
#include "shell/qt/BigTextSurface.h"

namespace vq {

class BigTextWindow : public QWidget, public platform::MessageHandler {
 public:
  BigTextWindow(AppContext& app, QWidget* parent);

  intptr_t handleMessage(const platform::Message& message) override;

  const BigView& view() const { return view_; }
  const QImage& surface() const { return surface_.image(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply(const ViewAction& action);

  BigView view_;
  BigTextSurface surface_{*this};
};

}  // namespace vq
