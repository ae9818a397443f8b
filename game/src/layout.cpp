#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "game/rules.h"

namespace game {

namespace {

// Truncates toward zero and clamps into int range; converting an out-of-range double to int
// would be undefined.
int trunc_to_int(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(t);
}

// The cell size is computed in double and kept in single precision: positions add up that
// float, which is what puts the sixth column of a 10-wide grid at 317 and not at 318.
float cell_size(int extent, double margins, int gap, int cells) {
  return static_cast<float>(
      (static_cast<double>(extent) - margins - static_cast<double>(gap) * (cells - 1)) / cells);
}

}  // namespace

std::vector<Rect> layout_grid(const GridParams& p) {
  std::vector<Rect> rects;
  if (p.rows < 1 || p.columns < 1 || p.count < 1) return rects;

  const double side = p.side_margin;
  const double top = p.top_margin;
  const float cw = cell_size(p.client_width, 2.0 * side, p.gap_x, p.columns);
  const float ch = cell_size(p.client_height, top + p.bottom_margin, p.gap_y, p.rows);
  const int width = std::max(0, trunc_to_int(cw));
  const int height = std::max(0, trunc_to_int(ch));

  const std::int64_t cells = static_cast<std::int64_t>(p.rows) * p.columns;
  const auto placed = static_cast<std::size_t>(std::min<std::int64_t>(p.count, cells));
  rects.reserve(placed);
  for (int r = 1; r <= p.rows && rects.size() < placed; ++r) {
    const int y = trunc_to_int(top + (static_cast<double>(ch) + p.gap_y) * (r - 1));
    for (int c = 1; c <= p.columns && rects.size() < placed; ++c) {
      const int x = trunc_to_int(side + (static_cast<double>(cw) + p.gap_x) * (c - 1));
      rects.push_back({x, y, width, height});
    }
  }
  return rects;
}

}  // namespace game
