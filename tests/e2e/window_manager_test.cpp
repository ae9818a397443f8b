// The window under a real window manager (openbox): the caption area moves it, an edge
// resizes it (and the next grid fits the new size), the maximise button maximises and
// restores it, and a maximised window neither moves nor resizes. At every size the window's
// rounded corners let the desktop show through.
#include "window_manager.h"
#include "fixture.h"

namespace e2e {
namespace {

// The desktop behind the window: a colour the game's frame never shows.
constexpr Rgb desktop = rgb(0, 255, 0);

// Empty when the window's four outer corner pixels show the desktop and the pixels beside them
// the window, else what is wrong. `img` is a shot of the window.
std::string corners_problem(const Image& img) {
  const int r = img.width - 1;
  const int b = img.height - 1;
  const struct {
    const char* name;
    int x, y, inward_x, inward_y;
  } corners[] = {{"top left", 0, 0, 1, 1},
                 {"top right", r, 0, -1, 1},
                 {"bottom left", 0, b, 1, -1},
                 {"bottom right", r, b, -1, -1}};
  for (const auto& c : corners) {
    const std::string name = c.name;
    if (img.at(c.x, c.y) != desktop)
      return "the " + name + " corner shows " + to_string(img.at(c.x, c.y)) + ", not the desktop";
    const int beside[][2] = {
        {c.x + c.inward_x, c.y}, {c.x, c.y + c.inward_y}, {c.x + c.inward_x, c.y + c.inward_y}};
    for (const auto& p : beside)
      if (img.at(p[0], p[1]) == desktop)
        return "the desktop shows at " + std::to_string(p[0]) + "," + std::to_string(p[1]) +
               ", beside the " + name + " corner";
  }
  return "";
}

class WindowManager : public E2eTest {
 protected:
  std::optional<Openbox> openbox;

  void SetUp() override {
    try {
      openbox.emplace();
      XDisplay().paint_root(desktop);
    } catch (const std::exception& e) {
      FAIL() << e.what();
    }
  }

  // The window's shape follows its size a moment after the size changes.
  void expect_corners_cut(const std::string& when) {
    std::string problem;
    EXPECT_TRUE(poll_until(2s,
                           [&] {
                             problem = corners_problem(game->shot());
                             return problem.empty();
                           }))
        << when << ": " << problem;
  }

  void TearDown() override {
    E2eTest::TearDown();
    game.reset();  // before the window manager goes
  }

  // Drags with the left button from `from` by (dx, dy), window coordinates, until `arrived`
  // holds or `limit` has passed. The window manager's move or size loop starts some time after
  // the press, so the pointer goes on nudging at the goal until the window follows.
  template <class Arrived>
  bool drag(int from_x, int from_y, int dx, int dy, Arrived&& arrived,
            std::chrono::milliseconds limit = 3s) {
    const Rect w = game->window_rect();
    XDisplay& x = game->x();
    const int x0 = w.left + from_x;
    const int y0 = w.top + from_y;
    x.move_pointer(x0, y0);
    x.button(true);
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i) x.move_pointer(x0 + dx * i / steps, y0 + dy * i / steps);
    int nudge = 0;
    const bool done = poll_until(limit, [&] {
      if (arrived()) return true;
      x.move_pointer(x0 + dx + (++nudge % 2), y0 + dy);
      x.move_pointer(x0 + dx, y0 + dy);
      return arrived();
    });
    x.button(false);
    // The loop ends when the window manager has seen the release; until it lets the pointer
    // go, a press would reach the window manager instead of the game.
    EXPECT_TRUE(poll_until(3s, [&] { return !x.pointer_grabbed(); }))
        << "the pointer stays grabbed after a drag";
    return done;
  }

  // Presses and releases the middle caption button (maximise / restore).
  void press_maximise_button() {
    const Rect w = game->window_rect();
    game->click(w.width - 53, 10);
  }
};

TEST_F(WindowManager, moves_resizes_and_maximises) {
  ASSERT_NO_FATAL_FAILURE(start_game());
  ASSERT_NO_FATAL_FAILURE(wait_for_start_screen());
  const Rect start = game->window_rect();
  ASSERT_EQ(start.width, 635);
  ASSERT_EQ(start.height, 650);
  expect_corners_cut("at the start");

  // The caption area moves the window, in the window manager's own move loop.
  game->x().move_requests();
  const Rect moved{start.left - 100, start.top - 80, 635, 650};
  EXPECT_TRUE(drag(200, 15, -100, -80, [&] { return game->window_rect() == moved; }))
      << "a drag in the caption area left the window at " << to_string(game->window_rect())
      << ", not " << to_string(moved);
  EXPECT_EQ(game->x().move_requests(), 1);

  // A game, then a larger window: the grid stays, the next one fits the new size.
  const std::vector<Rect> small_grid =
      grid_cells(place::window_width, place::window_height, 2, 3, 10);
  game->click(place::yellow_button);
  std::optional<GridReading> g = wait_for_level(small_grid, yellow, yellow_odd(1));
  ASSERT_TRUE(g) << "level 1: " << game->grid_problem();
  const FrameProfile frame = frame_profile(game->last_shot(), small_grid[0]);

  const Rect base = game->window_rect();
  const Rect larger{base.left, base.top, base.width + 120, base.height + 60};
  EXPECT_TRUE(
      drag(base.width - 3, base.height - 3, 120, 60, [&] { return game->window_rect() == larger; }))
      << "a drag at the bottom right corner left the window at " << to_string(game->window_rect())
      << ", not " << to_string(larger);
  Image now;
  EXPECT_TRUE(poll_until(2s, [&] {
    now = game->shot();
    return now.width == larger.width && colour_count(now, {650, 200, 100, 300}) > 30;
  })) << "the frame's background does not fill the new width";
  expect_corners_cut("after a resize from the corner");
  for (std::size_t k = 0; k < small_grid.size(); ++k) {
    const Rgb colour = static_cast<int>(k) == g->odd ? yellow_odd(1) : yellow;
    EXPECT_EQ(check_square(now, small_grid[k], colour, &frame), "")
        << "square " << k + 1 << " of the grid shown before the resize";
  }

  game->click(inner(small_grid[g->odd], place::square_frame));
  const std::vector<Rect> large_grid = grid_cells(larger.width, larger.height, 2, 3, 10);
  ASSERT_EQ(large_grid[1].left, 271);  // 50 + (755 - 120) / 3 + 10, truncated
  ASSERT_EQ(large_grid[3].top, 490);   // 310 + (710 - 370) / 2 + 10
  g = wait_for_level(large_grid, yellow, yellow_odd(2));
  ASSERT_TRUE(g) << "level 2 in the larger window: " << game->grid_problem();
  now = game->last_shot();
  for (std::size_t k = 0; k < large_grid.size(); ++k) {
    const Rgb colour = static_cast<int>(k) == g->odd ? yellow_odd(2) : yellow;
    EXPECT_EQ(check_square(now, large_grid[k], colour, &frame), "")
        << "square " << k + 1 << " of the grid made after the resize";
  }

  // Maximised, it fills the screen and neither moves nor resizes; the same button restores it.
  const Rect before = game->window_rect();
  const Rect screen = game->x().screen();
  press_maximise_button();
  EXPECT_TRUE(poll_until(3s, [&] { return game->window_rect() == screen; }))
      << "maximised, the window is at " << to_string(game->window_rect());
  expect_corners_cut("maximised");
  // The window manager might refuse to move a maximised window by itself: the game must not
  // even ask.
  game->x().move_requests();
  const bool moved_while_maximised = drag(
      200, 15, 100, 80, [&] { return game->window_rect() != screen; }, 500ms);
  EXPECT_FALSE(moved_while_maximised) << "a drag in the caption area moved the maximised window to "
                                      << to_string(game->window_rect());
  EXPECT_EQ(game->x().move_requests(), 0) << "the maximised window asked to be moved";
  const bool sized_while_maximised = drag(
      screen.width - 3, screen.height - 3, -100, -80, [&] { return game->window_rect() != screen; },
      500ms);
  EXPECT_FALSE(sized_while_maximised)
      << "a drag at the corner resized the maximised window to " << to_string(game->window_rect());
  EXPECT_EQ(game->x().move_requests(), 0) << "the maximised window asked to be resized";
  press_maximise_button();
  EXPECT_TRUE(poll_until(3s, [&] { return game->window_rect() == before; }))
      << "restored, the window is at " << to_string(game->window_rect()) << ", not "
      << to_string(before);
  expect_corners_cut("restored");

  escape_ends_the_program();
}

// A click, or a touchpad's tap (press and release with no time between them), on the caption
// area or an edge moves and sizes nothing, however the pointer moves afterwards, and leaves the
// pointer free; the game takes the next press as ever.
TEST_F(WindowManager, taps_on_the_caption_and_the_edges_move_nothing) {
  ASSERT_NO_FATAL_FAILURE(start_game());
  ASSERT_NO_FATAL_FAILURE(wait_for_start_screen());
  XDisplay& x = game->x();
  x.move_requests();
  const struct {
    const char* where;
    int x, y;  // negative: from the right or bottom edge
  } taps[] = {{"the caption area", 200, 15},
              {"the left edge", 2, 300},
              {"the top left corner", 2, 2},
              {"the bottom right corner", -2, -2}};
  for (const auto& t : taps) {
    const Rect before = game->window_rect();
    const int x0 = (t.x < 0 ? before.right() : before.left) + t.x;
    const int y0 = (t.y < 0 ? before.bottom() : before.top) + t.y;
    x.move_pointer(x0, y0);
    x.button(true);
    x.button(false);
    // The pointer moves on: a window stuck to it follows at once, and the window manager keeps
    // the pointer grabbed.
    for (int i = 1; i <= 8; ++i) x.move_pointer(x0 + 10 * i, y0 + 8 * i);
    int nudge = 0;
    const bool moved = poll_until(300ms, [&] {
      x.move_pointer(x0 + 80 + (++nudge % 2), y0 + 64);
      return game->window_rect() != before;
    });
    const bool grabbed = !poll_until(1s, [&] { return !x.pointer_grabbed(); });
    EXPECT_FALSE(moved) << "after a tap on " << t.where << " the window went from "
                        << to_string(before) << " to " << to_string(game->window_rect());
    EXPECT_FALSE(grabbed) << "after a tap on " << t.where << " the pointer stays grabbed";
    if (moved || grabbed) {  // ends the window manager's loop for the next tap
      x.button(true);
      x.button(false);
    }
  }
  EXPECT_EQ(x.move_requests(), 0) << "a tap asked the window manager for a move or a resize";

  game->click(place::yellow_button);
  EXPECT_TRUE(wait_for_level(grid_cells(place::window_width, place::window_height, 2, 3, 10),
                             yellow, yellow_odd(1)))
      << "after the taps a press on the yellow button started no game: " << game->grid_problem();
  escape_ends_the_program();
}

}  // namespace
}  // namespace e2e
