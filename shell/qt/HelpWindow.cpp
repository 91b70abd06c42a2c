/*
 * Shows one of two built-in HTML manuals in a reusable window and works out which section suits a
 * given widget. A help file name is turned into a manual name, then into a resource path, which
 * the browser loads or, if already loaded, only scrolls. The path last loaded is kept in source_,
 * so it must change together with the browser's content.
 */
#include "shell/qt/HelpWindow.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <cstring>

namespace vq {

QString manualFileName(const char* helpFileName) {
  // The null test must come before strcmp; a null name gives the English manual.
  return helpFileName != nullptr && std::strcmp(helpFileName, "velquord.hlp") == 0
             ? QStringLiteral("velquor-de.html")
             : QStringLiteral("velquor-en.html");
}

QString findManual(const QString& fileName) {
  const QString resource = QStringLiteral(":/help/") + fileName;
  return QFileInfo::exists(resource) ? resource : QString();
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("helpWindow"));
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("helpBrowser"));
  browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(720, 640);
}

bool HelpWindow::showTopic(const char* helpFileName, const QString& anchor) {
  const QString name = manualFileName(helpFileName);
  const QString path = findManual(name);
  const bool german = name == QStringLiteral("velquor-de.html");
  setWindowTitle(german ? QStringLiteral("Velquor – Hilfe") : QStringLiteral("Velquor – Help"));
  if (path.isEmpty()) {
    // The plain text replaces the manual, so the remembered path is dropped too; otherwise a later
    // call could scroll this message instead of loading.
    source_.clear();
    browser_->setPlainText(german
                               ? QStringLiteral("Die Hilfedatei %1 wurde nicht gefunden.").arg(name)
                               : QStringLiteral("The help file %1 was not found.").arg(name));
  } else {
    // QUrl needs the qrc scheme for a resource: ":/help/velquor-de.html" becomes
    // "qrc:/help/velquor-de.html".
    QUrl url =
        path.startsWith(':') ? QUrl(QStringLiteral("qrc") + path) : QUrl::fromLocalFile(path);
    if (!anchor.isEmpty()) url.setFragment(anchor);
    if (source_ != path)
      browser_->setSource(url);
    else if (anchor.isEmpty())
      browser_->scrollToAnchor(QStringLiteral("contents"));
    else
      browser_->scrollToAnchor(anchor);
    source_ = path;
  }
  show();
  raise();
  activateWindow();
  return !path.isEmpty();
}

QString helpAnchorFor(const QWidget* window) {
  if (window == nullptr) return {};
  struct Section {
    const char* objectName;
    const char* anchor;
  };
  static const Section kSections[] = {
      {"bigTextWindow", "bigtext"},
      {"barGraphWindow", "bargraph"},
      {"pointerMeterWindow", "pointer"},
      {"xyWindow", "xy"},
      {"chartView", "chart"},
      {"bigTextPane", "bigtext-pane"},
      {"comMeterDialog", "ports"},
      {"graphDialog", "graphs"},
      {"graphChooserDialog", "graphs"},
      {"optionsDialog", "options"},
      {"startProblemDialog", "connect"},
      {"meterTypeDialog", "connect"},
  };
  // The search goes outwards from the widget itself, so the nearest listed ancestor decides.
  for (const QWidget* w = window; w != nullptr; w = w->parentWidget()) {
    for (const Section& s : kSections)
      if (w->objectName() == QLatin1String(s.objectName)) return QString::fromLatin1(s.anchor);
  }
  return {};
}

}  // namespace vq
