#pragma once
// Menus built at run time from the views' menu data (displays/ContextMenu.h): a command becomes an
// action carrying its identifier, a checked item a check mark (unchecked items have none, as in the
// views' own menus), a popup a sub-menu, and an item without text, identifier or popup a
// separator. Texts are UTF-8; "&" marks the mnemonic.
//
// UI thread only. The menus are owned by the widget they are filled into.

#include <QPoint>
#include <functional>
#include <vector>

#include "displays/ContextMenu.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace vq {

void fillMenu(QMenu& menu, const std::vector<MenuItem>& items);
// One menu per top-level item, in order; the bar is cleared first.
void fillMenuBar(QMenuBar& bar, const ContextMenu& menu);
// The identifier an action was made for; 0 for separators, popups and foreign actions.
int commandOf(const QAction* action);

// Shows the menu at a screen point and waits for the choice: the chosen identifier, 0 when the menu
// was dismissed.
int runContextMenu(const ContextMenu& menu, const QPoint& globalPos, QWidget* parent);
// What a widget calls to show its context menu; tests may replace it.
using MenuRunner = std::function<int(const ContextMenu& menu, const QPoint& globalPos)>;

}  // namespace vq
