#pragma once
// A context menu as data: the views build it, the Qt widget shows it and hands the chosen command
// identifier back to the view. Texts are UTF-8 (catalogue texts). Plain values; any thread.

#include <string>
#include <vector>

namespace vq {

struct MenuItem {
  std::string text;
  int id = 0;                   // command identifier; 0 for a popup item
  bool checked = false;         // shown with a check mark
  std::vector<MenuItem> popup;  // the items of a popup; empty for a command
  bool isPopup() const { return !popup.empty(); }
  bool operator==(const MenuItem&) const = default;
};

struct ContextMenu {
  std::vector<MenuItem> items;
  bool operator==(const ContextMenu&) const = default;
};

}  // namespace vq
