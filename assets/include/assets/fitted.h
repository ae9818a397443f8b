#pragma once
// The frame's background already shrunk to the inside of the main window (its 1-pixel edge
// left out) at the window's designed size, made at build time (assets/CMakeLists.txt).
#include "assets/pictures.h"

namespace assets {

inline constexpr int fitted_width = 633;
inline constexpr int fitted_height = 648;
Bytes background_fitted();  // PNG fitted_width x fitted_height, 24-bit

}  // namespace assets
