#include "shell/qt/ComMeterDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/PortPaths.h"
#include "shell/qt/DialogSupport.h"

namespace vq {

namespace {

constexpr int kPathRow = kComMeterChoices + 1;

QComboBox* makePathField(const std::vector<platform::SerialDevice>& devices, const QString& path,
                         QWidget* parent) {
  auto* field = new QComboBox(parent);
  field->setEditable(true);
  field->setInsertPolicy(QComboBox::NoInsert);
  field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  field->setMinimumContentsLength(14);
  for (const platform::SerialDevice& d : devices) {
    const QString devicePath = QString::fromStdString(d.path);
    field->addItem(devicePath);
    // A by-id link shows the device it leads to.
    if (d.target != d.path)
      field->setItemData(field->count() - 1, QString::fromStdString(d.target), Qt::ToolTipRole);
  }
  field->setEditText(path);
  return field;
}

// Wide enough for the longest of its paths, which a box of the usual width shows only the end of.
void fitToPaths(QComboBox& field) {
  QStringList texts = {field.currentText(), field.lineEdit()->placeholderText()};
  for (int i = 0; i < field.count(); ++i) texts << field.itemText(i);
  const QFontMetrics metrics(field.lineEdit()->font());
  int widest = 0;
  for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
  // The line edit's own margins and the cursor, within the box's frame and arrow.
  const QMargins margins = field.lineEdit()->textMargins();
  const int contents = widest + margins.left() + margins.right() + 2 * metrics.averageCharWidth();
  QStyleOptionComboBox option;
  option.initFrom(&field);
  option.editable = true;
  const QSize box = field.style()->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                    QSize(contents, metrics.height()), &field);
  field.setMinimumWidth(std::max(field.minimumSizeHint().width(), box.width()));
}

}  // namespace

ComMeterDialog::ComMeterDialog(ComMeterModel& model,
                               const std::vector<platform::SerialDevice>& devices, QWidget* parent)
    : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("comMeterDialog"));
  setWindowTitle(QStringLiteral("Velquor"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  for (int port = 0; port < kPortCount; ++port) {
    grid->addWidget(new QLabel(dialogs::uiText(ComMeterModel::portLabel(port)), this), 0, port);
    for (int choice = 0; choice < kComMeterChoices; ++choice) {
      const int id = comdlg::kRadio[port][choice];
      QRadioButton* radio =
          dialogs::makeRadio(dialogs::uiText(model.choiceCaption(choice)), this, id);
      connect(radio, &QRadioButton::clicked, this, [this, id] {
        model_.click(id);
        refresh();
      });
      radios_[port][choice] = radio;
      grid->addWidget(radio, 1 + choice, port);
    }
    QComboBox* path = makePathField(devices, QString::fromStdString(model.devicePath(port)), this);
    path->setObjectName(QStringLiteral("path%1").arg(port));
    path->lineEdit()->setPlaceholderText(
        QString::fromStdString(platform::PortPaths::defaultPath(port)));
    connect(path, &QComboBox::editTextChanged, this,
            [this, port](const QString& text) { model_.setDevicePath(port, text.toStdString()); });
    fitToPaths(*path);
    paths_[port] = path;
    grid->addWidget(path, kPathRow, port);
  }
  layout->addLayout(grid);
  const QString cancel = dialogs::uiText(model.cancelCaption());
  layout->addWidget(dialogs::makeButtons(this, &cancel, [this] { accept(); }));
  refresh();
}

void ComMeterDialog::refresh() {
  for (int port = 0; port < kPortCount; ++port)
    for (int choice = 0; choice < kComMeterChoices; ++choice)
      radios_[port][choice]->setChecked(model_.member(comdlg::kRadio[port][choice]) == 0);
}

}  // namespace vq
