/*
 * Edits one graph's formula: source ports joined by operators, a correction for each source, and a
 * colour. Each click or keystroke goes into the model at once, and refresh() then shows the whole
 * model again, since one choice may change others. OK passes through tryOk(), which keeps the
 * dialog open while the model reports an error. Cancel undoes nothing in the model, so the caller
 * must go by the dialog's result.
 */
#include "shell/qt/GraphDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

#include "core/GraphColours.h"
#include "shell/qt/DialogSupport.h"

namespace vq {

namespace {

// Indexed by operator code minus one, as are the radio arrays, so the codes must run from 1 to 4
// in this order.
constexpr const char* kOperatorTexts[4] = {"+", "-", "*", "/"};

// Object names for the controls: name("colour", 2) gives "colour2", and the overload below turns
// ("port", 0, 3) into "port0_3". The numbers are the zero-based indices, not the captions.
QString name(const char* prefix, int a) { return QStringLiteral("%1%2").arg(prefix).arg(a); }
QString name(const char* prefix, int a, int b) {
  return QStringLiteral("%1%2_%3").arg(prefix).arg(a).arg(b);
}

QIcon colourSwatch(int index) {
  QPixmap swatch(12, 12);
  const Rgb c = graphColours[index];
  swatch.fill(QColor(c.red, c.green, c.blue));
  return QIcon(swatch);
}

// The first source column gets no "no meter" radio, so refresh() passes a null pointer for it.
void showChoice(QRadioButton* radio, bool selected) {
  if (radio != nullptr) radio->setChecked(selected);
}

}  // namespace

GraphDialog::GraphDialog(GraphDialogModel& model, int graphNumber, const Catalogue& catalogue,
                         platform::Ui& ui, QWidget* parent)
    : QDialog(parent), model_(model), graphNumber_(graphNumber), catalogue_(catalogue), ui_(ui) {
  setObjectName(QStringLiteral("graphDialog"));
  setWindowTitle(QStringLiteral("Velquor"));
  const GraphDialogTexts texts = GraphDialogModel::texts(catalogue);

  auto* sources = new QHBoxLayout;
  for (int column = 0; column < kGraphColumns; ++column) {
    sources->addWidget(makeSourceColumn(column, texts), 0, Qt::AlignTop);
    // Operator column 0 stands between the first and second source, column 1 between the second
    // and third. refresh() counts on the same two.
    if (column < 2) sources->addWidget(makeOperatorColumn(column), 0, Qt::AlignTop);
  }

  auto* correctionBox = new QGroupBox(dialogs::uiText(texts.correctionRow), this);
  auto* correctionRow = new QHBoxLayout(correctionBox);
  for (int column = 0; column < kGraphColumns; ++column)
    correctionRow->addWidget(makeCorrection(column, texts));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(sources);
  layout->addWidget(correctionBox);
  layout->addWidget(makeColours(texts));
  const QString cancel = dialogs::uiText(texts.cancel);
  layout->addWidget(dialogs::makeButtons(this, &cancel, [this] { tryOk(); }));
  // Must come after all the make functions: refresh() uses the correction fields without a null
  // test.
  refresh();
}

QWidget* GraphDialog::makeSourceColumn(int column, const GraphDialogTexts& texts) {
  auto* box = new QGroupBox(QStringLiteral("%1.").arg(column + 1), this);
  auto* layout = new QVBoxLayout(box);
  for (int port = 0; port < kPortCount; ++port) {
    QRadioButton* radio = dialogs::makeRadio(QStringLiteral("Com %1").arg(port + 1), box);
    radio->setObjectName(name("port", column, port));
    // Column and port are captured by value, because the lambda runs long after the loop has
    // ended.
    connect(radio, &QRadioButton::clicked, this, [this, column, port] {
      model_.clickPort(column, port);
      refresh();
    });
    ports_[column][port] = radio;
    layout->addWidget(radio);
  }
  // The first source must be a port; only the later columns can be left without a meter.
  if (column > 0) {
    QRadioButton* radio = dialogs::makeRadio(dialogs::uiText(texts.noMeter), box);
    radio->setObjectName(name("noMeter", column));
    connect(radio, &QRadioButton::clicked, this, [this, column] {
      model_.clickNoMeter(column);
      refresh();
    });
    noMeter_[column] = radio;
    layout->addWidget(radio);
  }
  return box;
}

// The row is the operator's index in the model: row 0 joins the first two sources. The box has no
// title, unlike the numbered source columns.
QWidget* GraphDialog::makeOperatorColumn(int row) {
  auto* box = new QGroupBox(QString(), this);
  auto* layout = new QVBoxLayout(box);
  for (int code = op::Add; code <= op::Div; ++code) {
    QRadioButton* radio = dialogs::makeRadio(QString::fromLatin1(kOperatorTexts[code - 1]), box);
    radio->setObjectName(name("op", row, code));
    connect(radio, &QRadioButton::clicked, this, [this, row, code] {
      model_.clickOperation(row, code);
      refresh();
    });
    operations_[row][code - 1] = radio;
    layout->addWidget(radio);
  }
  return box;
}

// One source's correction: an operator, or none, and the operand typed below it. Operators and
// "none" exclude each other only through the model, as the radios have no group of their own.
QWidget* GraphDialog::makeCorrection(int column, const GraphDialogTexts& texts) {
  auto* box = new QGroupBox(QStringLiteral("%1.").arg(column + 1), this);
  auto* layout = new QVBoxLayout(box);
  auto* radios = new QHBoxLayout;
  for (int code = op::Add; code <= op::Div; ++code) {
    QRadioButton* radio = dialogs::makeRadio(QString::fromLatin1(kOperatorTexts[code - 1]), box);
    radio->setObjectName(name("corr", column, code));
    connect(radio, &QRadioButton::clicked, this, [this, column, code] {
      model_.clickCorrectionOp(column, code);
      refresh();
    });
    correctionOps_[column][code - 1] = radio;
    radios->addWidget(radio);
  }
  QRadioButton* none = dialogs::makeRadio(dialogs::uiText(texts.noCorrection), box);
  none->setObjectName(name("noCorr", column));
  connect(none, &QRadioButton::clicked, this, [this, column] {
    model_.clickNoCorrection(column);
    refresh();
  });
  noCorrection_[column] = none;
  radios->addWidget(none);
  layout->addLayout(radios);

  auto* edit = new QLineEdit(box);
  edit->setObjectName(name("correction", column));
  // textEdited reports typing only, not setText(), so the text refresh() writes does not come back
  // here as an edit.
  connect(edit, &QLineEdit::textEdited, this, [this, column](const QString& text) {
    model_.editCorrection(column, text.toStdString());
    // The full refresh lets the radios follow whatever the model made of the new text.
    refresh();
  });
  corrections_[column] = edit;
  layout->addWidget(edit);
  return box;
}

QWidget* GraphDialog::makeColours(const GraphDialogTexts& texts) {
  auto* box = new QGroupBox(dialogs::uiText(texts.colourRow), this);
  auto* layout = new QHBoxLayout(box);
  for (int colour = 0; colour < kGraphColours; ++colour) {
    QRadioButton* radio = dialogs::makeRadio(dialogs::uiText(texts.colourNames[colour]), box);
    radio->setObjectName(name("colour", colour));
    // The icon shows the graph colour itself beside its translated name, both taken by the same
    // index.
    radio->setIcon(colourSwatch(colour));
    connect(radio, &QRadioButton::clicked, this, [this, colour] {
      model_.clickColour(colour);
      refresh();
    });
    colours_[colour] = radio;
    layout->addWidget(radio);
  }
  return box;
}

// An empty string means the model can be accepted. Otherwise the text is shown and the dialog
// stays open with its entries, so the user can correct them and press OK again.
void GraphDialog::tryOk() {
  const std::string error = model_.okError(catalogue_, graphNumber_);
  if (error.empty()) {
    accept();
    return;
  }
  ui_.messageBox(error, "Velquor", platform::Buttons::Ok);
}

// Writes the model's state into every control. setChecked() emits no clicked signal, so the
// handlers that call this are not started again.
void GraphDialog::refresh() {
  for (int column = 0; column < kGraphColumns; ++column) {
    for (int port = 0; port < kPortCount; ++port)
      showChoice(ports_[column][port], model_.portSelected(column, port));
    showChoice(noMeter_[column], model_.noMeter(column));
    for (int code = op::Add; code <= op::Div; ++code)
      showChoice(correctionOps_[column][code - 1], model_.correctionOpSelected(column, code));
    showChoice(noCorrection_[column], model_.noCorrection(column));
    // The edit handler stores UTF-8 and this reads UTF-8 back, so text the model kept unchanged
    // compares equal, umlauts included.
    const QString text = QString::fromStdString(model_.correctionText(column));
    // Leave the field alone while it already says what the model holds, so the cursor stays.
    if (corrections_[column]->text() != text) corrections_[column]->setText(text);
  }
  for (int row = 0; row < 2; ++row)
    for (int code = op::Add; code <= op::Div; ++code)
      showChoice(operations_[row][code - 1], model_.operationSelected(row, code));
  for (int colour = 0; colour < kGraphColours; ++colour)
    showChoice(colours_[colour], model_.colourSelected(colour));
}

}  // namespace vq
