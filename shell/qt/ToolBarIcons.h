#pragma once
// The tool bar's button images, 16 × 15 pixels each, drawn by code (no image files). Qt derives
// the greyed image of a disabled button from them. User-interface thread (QPixmap).

#include <QPixmap>

namespace vq {

inline constexpr int kToolBarIconWidth = 16;
inline constexpr int kToolBarIconHeight = 15;

// The image of a tool bar command; a null pixmap for an id without a button.
QPixmap toolBarIcon(int commandId);

}  // namespace vq
