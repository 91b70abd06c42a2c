#pragma once
// The two menu bars as data: the German menu and the English menu, with the same command
// identifiers; the tool bar's buttons; the accelerator table. The Qt frame builds its menus, tool
// bar and shortcuts from these tables. Constants only.

#include <span>
#include <string_view>

#include "platform/Language.h"

namespace vq {

struct MenuBarItem {
  int id = 0;             // 0: a separator
  std::string_view text;  // UTF-8; "\t" parts the text from its shortcut's name
};

struct MenuBarPopup {
  std::string_view title;
  std::span<const MenuBarItem> items;
};

std::span<const MenuBarPopup> menuBar(Language language);
// The menu's number, 129 German, 159 English: the menu bar is named "menu<number>", so that
// tests can tell which language's menu is shown.
int menuResource(Language language);

// The text of the command's item in the language's menu bar; empty when the menus have none.
std::string_view menuText(Language language, int id);

// Tool bar buttons in order; 0 is a separator.
std::span<const int> toolBarButtons();

struct AcceleratorEntry {
  std::string_view key;  // a key sequence in portable text form ("Ctrl+O", "Shift+F6")
  int id = 0;            // the command it issues
};
std::span<const AcceleratorEntry> accelerators();

}  // namespace vq
