/*
 * Opens, tracks and closes the display windows. open() builds a Frame, lets the factory fill it,
 * tells the client its size, then enters it in the registry and on the queue. Closing reverses
 * this through closing(), which both the close event and the destructor call. The registry knows
 * the open windows, while frames_ also holds closed ones that Qt has yet to delete.
 */
#include "shell/qt/DisplayWindows.h"

#include <QCloseEvent>
#include <QPalette>
#include <QVBoxLayout>
#include <set>

#include "displays/WindowId.h"
#include "shell/qt/BigTextWindow.h"
#include "shell/qt/DialogSupport.h"
#include "shell/qt/WindowBoxFit.h"

namespace vq {

namespace {

// Indexed by the DisplayWindow value, so the order must follow that enum.
const char* const kWindowNames[kDisplayWindowCount] = {"bigTextWindow", "barGraphWindow",
                                                       "pointerMeterWindow", "xyWindow"};

QWidget* whiteClient(QWidget* window) {
  auto* client = new QWidget(window);
  QPalette palette = client->palette();
  palette.setColor(QPalette::Window, Qt::white);
  client->setPalette(palette);
  // Without this a child widget does not paint its palette's background, and the white would not
  // show.
  client->setAutoFillBackground(true);
  return client;
}

WindowBox boxOf(const QWidget& w) {
  const QRect r = w.frameGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

// The top-level window of one display. Its destruction stores its rectangle and takes its client
// off the bus, before the client goes with the window's children.
class DisplayWindows::Frame : public QWidget {
 public:
  Frame(DisplayWindows& owner, DisplayWindow which, const WindowBox& box)
      : QWidget(nullptr, Qt::Window), owner_(&owner), which_(which) {
    owner_->frames_.insert(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QString::fromLatin1(kWindowNames[static_cast<int>(which)]));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The box is the outer rectangle, put wholly on the screen.
    new WindowBoxFit(*this, box, availableAreaFor(box));
  }
  ~Frame() override {
    if (owner_ == nullptr) return;
    owner_->closing(*this);
    owner_->frames_.erase(this);
  }
  // The owner goes first: a closed window still waiting for its deletion must not call back.
  void detach() { owner_ = nullptr; }

  DisplayWindow which() const { return which_; }
  DisplayContent content;

 protected:
  // A closed window is gone for the registry at once, though Qt deletes it a moment later.
  void closeEvent(QCloseEvent* event) override {
    // The base handler runs first, because only an accepted event closes the window; a refused one
    // must leave it registered.
    QWidget::closeEvent(event);
    if (event->isAccepted() && owner_ != nullptr) owner_->closing(*this);
  }

 private:
  DisplayWindows* owner_;
  DisplayWindow which_;
};

DisplayWindows::DisplayWindows(AppContext& app, platform::MessageQueue& queue)
    : app_(app), queue_(queue), registry_(app.settings) {
  factories_[static_cast<int>(DisplayWindow::BigText)] = [](QWidget* window, AppContext& a) {
    auto* view = new BigTextWindow(a, window);
    DisplayContent content;
    content.widget = view;
    content.handlers = {{WindowId::BigView, view}};
    return content;
  };
}

// closeAll() covers the windows the registry holds as open. What is left in frames_ was closed but
// is still waiting for its deferred deletion; detach() makes the Frame destructor return before it
// touches this object.
DisplayWindows::~DisplayWindows() {
  closeAll();
  for (Frame* frame : std::set<Frame*>(frames_)) {
    frame->detach();
    delete frame;
  }
}

void DisplayWindows::setContentFactory(DisplayWindow window, DisplayContentFactory factory) {
  factories_[static_cast<int>(window)] = std::move(factory);
}

void DisplayWindows::open(DisplayWindow which) {
  // The refusal is checked before the look-up, so it also applies to a window that is already
  // open.
  const std::string refusal = registry_.openRefusal(which, app_.tables.graphs, app_.catalogue);
  if (!refusal.empty()) {
    app_.ui.messageBox(refusal, "Velquor", platform::Buttons::Ok);
    return;
  }
  if (QWidget* open = window(which)) {
    open->raise();
    open->activateWindow();
    return;
  }

  // No parent owns the frame: it is freed by WA_DeleteOnClose, by closeAll() or by the destructor
  // above.
  auto* frame = new Frame(*this, which, registry_.box(which));
  frame->setWindowTitle(dialogs::uiText(app_.catalogue.text(displayTitleRow(which))));
  const DisplayContentFactory& factory = factories_[static_cast<int>(which)];
  frame->content = factory ? factory(frame, app_) : DisplayContent{};
  // A factory that is unset or returns no widget ends here, so the code below can rely on a
  // client.
  if (frame->content.widget == nullptr) frame->content.widget = whiteClient(frame);
  frame->layout()->addWidget(frame->content.widget);
  frame->show();
  frame->layout()->activate();  // the client has its size before it is told

  const QSize client = frame->content.widget->size();
  // Only the handler under the window's own id is told the size, by direct call. With a client of
  // 400 x 300, the X-Y frame gets XySetup{400, 300} and then ViewResize{400, 300}; the other
  // windows get ViewResize alone.
  for (const auto& [id, handler] : frame->content.handlers) {
    if (id != displayWindowId(which) || handler == nullptr) continue;
    if (which == DisplayWindow::XY)
      handler->handleMessage(platform::msg::XySetup{client.width(), client.height()});
    handler->handleMessage(platform::msg::ViewResize{client.width(), client.height()});
  }
  // Queue registration comes last, so a handler knows its size before messages from the queue can
  // reach it. The registry entry is what closing() checks before it unregisters the handlers.
  registry_.opened(which, frame, frame->content.widget);
  for (const auto& [id, handler] : frame->content.handlers)
    if (handler != nullptr) queue_.registerWindow(id, handler);
}

void DisplayWindows::closing(Frame& frame) {
  // A closed window comes here twice, from closeEvent() and from its destructor. The second call
  // finds the registry no longer holding this frame and returns. The same test protects a new
  // window of the same kind, opened before the old one was deleted, from losing its handlers.
  if (registry_.windowObject(frame.which()) != &frame) return;
  for (const auto& [id, handler] : frame.content.handlers)
    if (handler != nullptr) queue_.unregisterWindow(id);
  registry_.closed(frame.which(), boxOf(frame));
}

bool DisplayWindows::passCommand(DisplayWindow which, int id) {
  // The registry keeps untyped pointers, so the cast must name the type open() stored, Frame.
  auto* frame = static_cast<Frame*>(registry_.windowObject(which));
  return frame != nullptr && frame->content.command && frame->content.command(id);
}

QWidget* DisplayWindows::window(DisplayWindow which) const {
  return static_cast<Frame*>(registry_.windowObject(which));
}

std::optional<WindowBox> DisplayWindows::currentBox(DisplayWindow which) const {
  const QWidget* w = window(which);
  if (w == nullptr) return std::nullopt;
  return boxOf(*w);
}

void DisplayWindows::closeAll() {
  // Deletes at once instead of calling close(), which would put off the deletion to the event
  // loop.
  registry_.closeAll([](DisplayWindow, void* object) { delete static_cast<Frame*>(object); });
}

}  // namespace vq
