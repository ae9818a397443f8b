#pragma once
// The pixels of a rectangle with rounded corners, as bands of rectangles: what a window's
// shape is made of.
#include <vector>

#include "runtime/types.h"

namespace rt {

// The round-rect region of the box from (left, top) to (right, bottom) whose corners are cut
// by ellipses of ellipse_width x ellipse_height. Its outline runs through the centres of the
// pixels from (left, top) to (right - 2, bottom - 2): the right and bottom edges are
// exclusive, and the outline's last pixel lies one further in, as the outline the frame draws
// ends on the window's last pixel. A pixel belongs to it when its centre lies on or inside
// that outline, each corner ellipse spanning ellipse_width x ellipse_height pixel centres
// (clamped to the box). The result is banded from the top down, one rectangle per band of
// equal rows: ready for a window system's shape requests. Empty when the box holds no pixel.
std::vector<Rect> round_rect_region(int left, int top, int right, int bottom, int ellipse_width,
                                    int ellipse_height);

}  // namespace rt
