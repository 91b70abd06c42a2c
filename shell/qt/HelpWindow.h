#pragma once
// The help viewer: the user manual of the current language in a window of its own. The
// catalogue's help file names map to the manuals, "velquord.hlp" to velquor-de.html and
// "velquore.hlp" to velquor-en.html. Both manuals are built into the program (":/help/"), so the
// help does not depend on where the program is started from or installed.
//
// Ownership and threads: one top-level window made on first use and kept for the run by its
// owner; user-interface thread only.

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace vq {

// "velquor-de.html" for "velquord.hlp", "velquor-en.html" for anything else.
QString manualFileName(const char* helpFileName);
// The manual's resource path, or an empty string when there is no such manual.
QString findManual(const QString& fileName);

class HelpWindow : public QWidget {
 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // Shows the manual of the help file at `anchor` ("" for the contents) and raises the window.
  // False, with a short text in the window, when the manual is missing.
  bool showTopic(const char* helpFileName, const QString& anchor);

  QTextBrowser* browser() const { return browser_; }
  const QString& source() const { return source_; }

 private:
  QTextBrowser* browser_;
  QString source_;
};

// The help section of a window, by its object name: the display windows, the chart view and the
// big-text pane have sections of their own; anything else gets the contents ("").
QString helpAnchorFor(const QWidget* window);

}  // namespace vq
