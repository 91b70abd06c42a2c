#pragma once
// Pieces the dialogs share: radio buttons that stand alone (each its own group, the model keeps
// the sets exclusive), the OK/Cancel row, and the control ids as object names so that tests and
// the models speak of the same controls.
//
// Threads: user-interface thread only.

#include <QDialog>
#include <QRadioButton>
#include <QString>
#include <functional>
#include <string>

#include "platform/qt/QtUiText.h"

class QDialogButtonBox;
class QPushButton;

namespace vq::dialogs {

// A radio button that belongs to no group: clicking it only reports the click; the dialog shows
// the model's state afterwards. Named "control<id>" when an id is given.
QRadioButton* makeRadio(const QString& text, QWidget* parent, int controlId = 0);
QString controlName(int controlId);

// OK and Cancel (Cancel left out when `cancelCaption` is null), wired to accept-request and
// reject. OK does not accept by itself: `onOk` decides. Buttons are named "ok" and "cancel".
QDialogButtonBox* makeButtons(QDialog* dialog, const QString* cancelCaption,
                              const std::function<void()>& onOk);

// Centres the dialog on its parent, or on the primary screen when it has none.
void centre(QDialog* dialog);

inline QString uiText(const std::string& text) { return platform::fromUiText(text); }

}  // namespace vq::dialogs
