/*
 * Turns menu data into Qt menus and a triggered action back into its command number. The number
 * travels on the action itself, so the menu bar and the context menu share one recursive fill and
 * one way to read the choice.
 */
#include "displays/qt/MenuData.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>

namespace vq {
namespace {

// fillMenu() writes under this key and commandOf() reads it, so both must use the same one.
constexpr const char* kCommandProperty = "vqCommand";

bool isSeparator(const MenuItem& item) {
  return item.text.empty() && item.id == 0 && item.popup.empty();
}

}  // namespace

void fillMenu(QMenu& menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (isSeparator(item)) {
      menu.addSeparator();
      continue;
    }
    const QString text = QString::fromUtf8(item.text.data(), qsizetype(item.text.size()));
    if (item.isPopup()) {
      QMenu* sub = menu.addMenu(text);
      fillMenu(*sub, item.popup);
      continue;
    }
    QAction* action = menu.addAction(text);
    action->setProperty(kCommandProperty, item.id);
    if (item.checked) {
      // Without the checkable flag Qt shows no check mark, whatever the checked state.
      action->setCheckable(true);
      action->setChecked(true);
    }
  }
}

void fillMenuBar(QMenuBar& bar, const ContextMenu& menu) {
  bar.clear();
  for (const MenuItem& item : menu.items) {
    // Top-level entries become menus even with an empty popup; their own id is dropped.
    QMenu* sub = bar.addMenu(QString::fromUtf8(item.text.data(), qsizetype(item.text.size())));
    fillMenu(*sub, item.popup);
  }
}

int commandOf(const QAction* action) {
  if (action == nullptr) return 0;
  const QVariant id = action->property(kCommandProperty);
  return id.isValid() ? id.toInt() : 0;
}

int runContextMenu(const ContextMenu& data, const QPoint& globalPos, QWidget* parent) {
  QMenu menu(parent);
  fillMenu(menu, data.items);
  int chosen = 0;
  // Also a command of a sub-menu reaches the top menu's signal.
  QObject::connect(&menu, &QMenu::triggered, &menu, [&](QAction* action) {
    chosen = commandOf(action);
    menu.close();
  });
  // Blocks until the menu closes, so the lambda's references to locals stay valid.
  menu.exec(globalPos);
  return chosen;
}

}  // namespace vq
