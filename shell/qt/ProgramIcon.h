#pragma once
// The program's icon, the one the desktop entry shows (dist/icons), for its windows: every PNG
// size from the program's resources; and the rest of what the program tells Qt about itself.
// User-interface thread, after the QApplication.

#include <QIcon>
#include <string>
#include <vector>

namespace vq {

QIcon programIcon();

// Name, version and organisation (the profile's folder), and the icon of every window.
void identifyProgram();

// The arguments without the program name, as QApplication left them after taking its own.
std::vector<std::string> applicationArguments();

}  // namespace vq
