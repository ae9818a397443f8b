// The grid of squares: copies of the hidden template 画板1, placed, shown and coloured.
#include <algorithm>

#include "game/rules.h"
#include "game_internal.h"
#include "runtime/runtime.h"

namespace ui {

void destroy_squares() {
  for (const rt::ControlRef square : state.squares) rt::destroy_control(square);
}

void create_squares(int count) {
  state.squares.clear();  // the old squares were destroyed by the caller, if there were any
  if (count == 0) count = 6;
  game::ColourList colours = game::make_colour_list(rt::random(), state.main_colour,
                                                    state.odd_colour, count, state.odd_index);
  state.colour_list = std::move(colours.colour_list);
  state.shuffled_colours = std::move(colours.shuffled_colours);
  state.odd_index = colours.odd_index;
  for (int k = 1; k <= count; ++k) {
    rt::ControlRef square;
    rt::copy_control(controls.square_template, square);
    rt::write_property(square, rt::prop::tag, rt::to_text(k));
    state.squares.push_back(square);
  }
  state.cell_count = count;
}

// Squares are placed, then shown and coloured one by one, all before the next repaint, so a
// square is never seen at the template's place or in the default colour.
void layout_squares(int count, int rows, int columns, int side_margin, int top_margin, int gap_x,
                    int gap_y, int bottom_margin) {
  game::GridParams grid;
  grid.client_width = rt::client_width(controls.window);
  grid.client_height = rt::client_height(controls.window);
  grid.count = count;
  grid.rows = rows;
  grid.columns = columns;
  grid.side_margin = side_margin;
  grid.top_margin = top_margin;
  grid.gap_x = gap_x;
  grid.gap_y = gap_y;
  grid.bottom_margin = bottom_margin;
  const std::vector<game::Rect> rects = game::layout_grid(grid);

  const std::size_t placed = std::min({rects.size(), state.squares.size()});
  for (std::size_t i = 0; i < placed; ++i) {
    const game::Rect& r = rects[i];
    rt::move_control(state.squares[i], r.left, r.top, r.width, r.height);
  }
  const std::size_t shown = std::min(placed, state.shuffled_colours.size());
  for (std::size_t i = 0; i < shown; ++i) {
    rt::write_property(state.squares[i], rt::prop::visible, 1);
    rt::write_property(state.squares[i], rt::prop::board_colour, state.shuffled_colours[i]);
  }
}

}  // namespace ui
