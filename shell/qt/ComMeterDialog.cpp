/*
 * Builds one column of controls per port and keeps controls and model in step. Clicks and path
 * edits go to the model at once, and refresh() and showDevice() bring the resulting state back to
 * the screen. The dialog holds its own copy of the device list, against which relistDevices()
 * compares each new search; only a difference refills the path fields, with their signals blocked
 * so that the model is not told of an edit nobody made.
 */
#include "shell/qt/ComMeterDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/PortPaths.h"
#include "shell/qt/DialogSupport.h"

namespace vq {

namespace {

// Row 0 holds the port's label and the radio buttons start at row 1, so six choices fill rows 1 to
// 6, the path goes in row 7 and the device text in row 8.
constexpr int kPathRow = kComMeterChoices + 1;

// What a device is, for its list item's tool tip and the label under the path.
QString deviceText(const platform::SerialDevice& d) {
  QStringList lines;
  // The target is worth a line only where the path leads to another name; a device with nothing to
  // add gives an empty text, for which no tool tip is set.
  if (d.target != d.path) lines << QString::fromStdString(d.target);
  const std::string usb = platform::usbDescription(d);
  if (!usb.empty()) lines << QString::fromStdString(usb);
  if (!d.byId.empty()) lines << QString::fromStdString(d.byId);
  return lines.join(QLatin1Char('\n'));
}

// Only appends, so a caller that refills a field clears it first.
void fillPathField(QComboBox& field, const std::vector<platform::SerialDevice>& devices) {
  for (const platform::SerialDevice& d : devices) {
    field.addItem(QString::fromStdString(d.path));
    const QString about = deviceText(d);
    if (!about.isEmpty()) field.setItemData(field.count() - 1, about, Qt::ToolTipRole);
  }
}

QComboBox* makePathField(const std::vector<platform::SerialDevice>& devices, const QString& path,
                         QWidget* parent) {
  auto* field = new QComboBox(parent);
  field->setEditable(true);
  // Without this, pressing Enter would add the typed path to the list of devices found.
  field->setInsertPolicy(QComboBox::NoInsert);
  field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  field->setMinimumContentsLength(14);
  fillPathField(*field, devices);
  // The path goes in last, because the first item added to an empty combo box becomes the current
  // one and puts its own text in the edit field.
  field->setEditText(path);
  return field;
}

// Wide enough for the longest of its paths, which a box of the usual width shows only the end of.
void fitToPaths(QComboBox& field) {
  // The placeholder counts too, as it is what an empty field shows.
  QStringList texts = {field.currentText(), field.lineEdit()->placeholderText()};
  for (int i = 0; i < field.count(); ++i) texts << field.itemText(i);
  const QFontMetrics metrics(field.lineEdit()->font());
  int widest = 0;
  for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
  // The line edit's own margins and the cursor, within the box's frame and arrow.
  const QMargins margins = field.lineEdit()->textMargins();
  // Two average characters are added for the cursor: a widest text of 200 pixels, no margins and
  // an average of 8 give 216.
  const int contents = widest + margins.left() + margins.right() + 2 * metrics.averageCharWidth();
  QStyleOptionComboBox option;
  option.initFrom(&field);
  option.editable = true;
  const QSize box = field.style()->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                    QSize(contents, metrics.height()), &field);
  // The width is worked out anew on each call, so it can also shrink when long paths have gone,
  // but not below the box's own minimum hint.
  field.setMinimumWidth(std::max(field.minimumSizeHint().width(), box.width()));
}

}  // namespace

ComMeterDialog::ComMeterDialog(ComMeterModel& model,
                               const std::vector<platform::SerialDevice>& devices, QWidget* parent,
                               Lister relist)
    : QDialog(parent), model_(model), devices_(devices), relist_(std::move(relist)) {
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
      // clicked() comes from the user's action and not from setChecked(), so refresh() can set the
      // buttons without calling the model again.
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
    fitToPaths(*path);
    paths_[port] = path;
    grid->addWidget(path, kPathRow, port);
    auto* device = new QLabel(this);
    device->setObjectName(QStringLiteral("device%1").arg(port));
    device->setWordWrap(true);
    device->setTextInteractionFlags(Qt::TextSelectableByMouse);
    deviceLabels_[port] = device;
    grid->addWidget(device, kPathRow + 1, port, Qt::AlignTop);
    // Connected after the field has its first text, so that filling it does not write the path
    // back to the model. Choosing a device from the list changes the edit text as well and takes
    // this same way.
    connect(path, &QComboBox::editTextChanged, this, [this, port](const QString& text) {
      model_.setDevicePath(port, text.toStdString());
      showDevice(port);
    });
    // Reads the path field and writes the label, so both must already be in their arrays.
    showDevice(port);
  }
  layout->addLayout(grid);
  const QString cancel = dialogs::uiText(model.cancelCaption());
  layout->addWidget(dialogs::makeButtons(this, &cancel, [this] { accept(); }));
  refresh();
  // Without a lister the first device list stays for the whole run. The timer is a child of the
  // dialog and ends with it.
  if (relist_) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ComMeterDialog::relistDevices);
    timer->start(1000);
  }
}

void ComMeterDialog::relistDevices() {
  if (!relist_) return;
  std::vector<platform::SerialDevice> now = relist_();
  // Refilling closes in on what the user is doing, as it resets the cursor and selection in the
  // field; an unchanged list must leave the fields alone every second.
  if (now == devices_) return;
  devices_ = std::move(now);
  for (int port = 0; port < kPortCount; ++port) {
    QComboBox& field = *paths_[port];
    const QString typed = field.currentText();
    {
      // The path stays what it was: the model hears of no change.
      const QSignalBlocker quiet(field);
      // clear() empties the edit text along with the items, which is why the typed path was saved
      // above and is put back after the fill.
      field.clear();
      fillPathField(field, devices_);
      field.setEditText(typed);
    }
    fitToPaths(field);
    // The blocked signals did not update the label, and the same path may now name another device
    // or none.
    showDevice(port);
  }
}

// Only an exact match of the path counts; an unknown or half-typed one empties the label.
void ComMeterDialog::showDevice(int port) {
  const std::string path = paths_[port]->currentText().toStdString();
  QString text;
  for (const platform::SerialDevice& d : devices_) {
    if (d.path == path) {
      text = deviceText(d);
      break;
    }
  }
  deviceLabels_[port]->setText(text);
}

// A member value of 0 marks the chosen button. All ports are set again after each click, so the
// buttons show the model's state and not merely the click.
void ComMeterDialog::refresh() {
  for (int port = 0; port < kPortCount; ++port)
    for (int choice = 0; choice < kComMeterChoices; ++choice)
      radios_[port][choice]->setChecked(model_.member(comdlg::kRadio[port][choice]) == 0);
}

}  // namespace vq
