/*
 * Supplies Qt with the program's identity and icon and hands the command line to code that uses
 * standard strings.
 */
#include "shell/qt/ProgramIcon.h"

#include <QApplication>
#include <QStringList>

namespace vq {

QIcon programIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/velquor-%1.png").arg(size), QSize(size, size));
  return icon;
}

void identifyProgram() {
  QCoreApplication::setApplicationName(QStringLiteral("velquor"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VQ_VERSION));
  QCoreApplication::setOrganizationName(QStringLiteral("Orbanel"));
  QApplication::setWindowIcon(programIcon());
}

std::vector<std::string> applicationArguments() {
  std::vector<std::string> args;
  const QStringList all = QCoreApplication::arguments();
  // Starts at 1 to skip the program name; with no further arguments the result is empty. The
  // strings are in the local 8-bit encoding.
  for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all[i].toLocal8Bit().toStdString());
  return args;
}

}  // namespace vq
