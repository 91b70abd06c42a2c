#pragma once
// The program's icon, the one the desktop entry shows (dist/icons), for its windows: every PNG
// size from the program's resources. User-interface thread, after the QApplication.

#include <QIcon>

namespace vq {

QIcon programIcon();

}  // namespace vq
