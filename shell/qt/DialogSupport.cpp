/*
 * Builds the controls the dialogs share and places a dialog over its parent. The radio buttons and
 * OK only report clicks, so the dialog's model decides what happens next.
 */
#include "shell/qt/DialogSupport.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace vq::dialogs {

QString controlName(int controlId) { return QStringLiteral("control%1").arg(controlId); }

QRadioButton* makeRadio(const QString& text, QWidget* parent, int controlId) {
  auto* radio = new QRadioButton(text, parent);
  // Otherwise Qt would uncheck the sibling radios itself. Without it a click on a checked radio
  // unchecks it, so the dialog must set the state again from its model.
  radio->setAutoExclusive(false);
  if (controlId != 0) radio->setObjectName(controlName(controlId));
  return radio;
}

QDialogButtonBox* makeButtons(QDialog* dialog, const QString* cancelCaption,
                              const std::function<void()>& onOk) {
  auto* box = new QDialogButtonBox(dialog);
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  // The lambda holds a copy of onOk, since the caller's function may be a temporary.
  QObject::connect(ok, &QPushButton::clicked, dialog, [onOk] { onOk(); });
  if (cancelCaption != nullptr) {
    QPushButton* cancel = box->addButton(*cancelCaption, QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  }
  return box;
}

void centre(QDialog* dialog) {
  dialog->adjustSize();
  QRect area;
  if (QWidget* parent = dialog->parentWidget()) {
    area = parent->window()->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // Parent frame 800 x 600 at (0, 0) and dialog 200 x 100: (399, 299) - (99, 49) moves it to (300,
  // 250). With neither parent nor screen the area is invalid and the dialog stays put.
  if (area.isValid()) dialog->move(area.center() - dialog->rect().center());
}

}  // namespace vq::dialogs
