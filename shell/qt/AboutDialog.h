#pragma once
// The About box: the program icon, a text field with Row::ProductVersionByTeam (product name,
// version and by-line) set when the dialog opens, and OK.
//
// Ownership and threads: a stack object of one run, user-interface thread only.

#include <QDialog>

#include "core/Catalogue.h"

namespace vq {

class AboutDialog : public QDialog {
 public:
  explicit AboutDialog(const Catalogue& catalogue, QWidget* parent = nullptr);
};

}  // namespace vq
