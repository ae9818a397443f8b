#include "round_rect.h"

#include <algorithm>
#include <cmath>

namespace rt {

std::vector<Rect> round_rect_region(int left, int top, int right, int bottom, int ellipse_width,
                                    int ellipse_height) {
  // The outline's first and last pixel centres, both inclusive.
  const int x0 = left;
  const int y0 = top;
  const int x1 = right - 2;
  const int y1 = bottom - 2;
  std::vector<Rect> bands;
  if (x1 < x0 || y1 < y0) return bands;
  // Radii between pixel centres: an ellipse 3 pixels across has its centre one pixel in.
  const double rx = std::clamp((ellipse_width - 1) / 2.0, 0.0, (x1 - x0) / 2.0);
  const double ry = std::clamp((ellipse_height - 1) / 2.0, 0.0, (y1 - y0) / 2.0);
  // Pixels exactly on the outline belong to the region; sqrt must not push them out.
  constexpr double on_the_line = 1e-9;
  for (int y = y0; y <= y1; ++y) {
    // How far the row lies beyond the corner ellipses' centres, 0 between them.
    const double dy = std::max({0.0, y0 + ry - y, y - (y1 - ry)});
    double inset = 0;
    if (dy > 0) {
      const double across = 1 - (dy / ry) * (dy / ry);
      inset = rx - rx * std::sqrt(std::max(0.0, across));
    }
    const int cut = static_cast<int>(std::ceil(inset - on_the_line));
    const Rect row{x0 + cut, y, x1 - x0 + 1 - 2 * cut, 1};
    if (row.empty()) continue;
    if (!bands.empty() && bands.back().left == row.left && bands.back().width == row.width &&
        bands.back().bottom() == y) {
      ++bands.back().height;
    } else {
      bands.push_back(row);
    }
  }
  return bands;
}

}  // namespace rt
