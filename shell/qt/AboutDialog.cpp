/*
 * Builds the whole dialog in its constructor: icon and text side by side, with a button row below
 * whose callback accepts the dialog.
 */
#include "shell/qt/AboutDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "shell/qt/DialogSupport.h"

namespace vq {

AboutDialog::AboutDialog(const Catalogue& catalogue, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("aboutDialog"));
  setWindowTitle(QStringLiteral("Velquor"));
  QIcon icon = QApplication::windowIcon();
  // Without an application icon the pixmap would be empty, so the style's computer icon takes its
  // place.
  if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("icon"));
  picture->setPixmap(icon.pixmap(32, 32));
  picture->setAlignment(Qt::AlignTop);
  auto* text = new QLabel(dialogs::uiText(catalogue.text(Row::ProductVersionByTeam)), this);
  text->setObjectName(QStringLiteral("text"));
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* row = new QHBoxLayout;
  row->addWidget(picture);
  row->addSpacing(12);
  // Stretch 1 gives spare width to the text, so the icon stays at the left.
  row->addWidget(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(dialogs::makeButtons(this, nullptr, [this] { accept(); }));
}

}  // namespace vq
