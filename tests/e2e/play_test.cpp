// A whole game played through the X server, with no window manager: start screen, pointer,
// a right answer, three misses with their message boxes, the result screen, the again label,
// a new game over a running one, and Esc.
#include "fixture.h"

namespace e2e {
namespace {

const std::vector<Rect> first_grid =
    grid_cells(place::window_width, place::window_height, 2, 3, 10);

class Play : public E2eTest {
 protected:
  Image start_screen;

  // Presses a square other than the odd one. The message box titled `title` opens, with
  // heart `heart` (0-based; -1: none) broken behind it; the main window takes no press while
  // the box is open; Return closes it.
  void miss(const GridReading& g, const std::string& title, int heart) {
    game->click(inner(first_grid[g.odd == 0 ? 1 : 0], place::square_frame));
    const std::optional<WindowId> box = game->wait_for_box(title);
    ASSERT_TRUE(box) << "no window titled " << title << " after a miss" << game->ended();
    EXPECT_TRUE(game->x().find_windows(title == miss_title ? game_over_title : miss_title).empty())
        << "the other box opened too";
    if (heart >= 0) {
      EXPECT_TRUE(poll_until(2s,
                             [&] {
                               return share_changed(start_screen, game->shot(),
                                                    place::hearts[heart], 16) > 0.05;
                             }))
          << "heart " << heart + 1 << " is not broken while the box is open";
      if (heart < 2) {
        EXPECT_EQ(share_changed(start_screen, game->last_shot(), place::hearts[heart + 1], 0), 0)
            << "heart " << heart + 2 << " changed";
      }
    }

    const Rect w = game->window_rect();
    const std::optional<Rect> b = game->x().geometry(*box);
    ASSERT_TRUE(b) << "the box went away by itself";
    const Rect box_in_window{b->left - w.left, b->top - w.top, b->width, b->height};
    std::optional<Rect> target;
    for (const Rect& r : {place::yellow_button, first_grid[0], first_grid[5], first_grid[2]}) {
      if (!box_in_window.contains(centre_x(r), centre_y(r))) {
        target = r;
        break;
      }
    }
    ASSERT_TRUE(target) << "the box " << to_string(*b) << " hides every target";
    const std::vector<Rect> masked{box_in_window, place::quip};
    const Image before = game->shot();
    game->click(*target);
    Image after;
    const bool any_change = poll_until(400ms, [&] {
      after = game->shot();
      return share_changed(before, after, {0, 0, w.width, w.height}, 0, masked) > 0 ||
             game->x().find_windows(title).size() != 1;
    });
    ASSERT_EQ(game->ended(), "") << "a press on the main window while the box was open";
    EXPECT_FALSE(any_change) << "a press on the main window at " << to_string(*target)
                             << " while the box was open changed "
                             << to_string(changed_bounds(before, after, masked))
                             << " or closed the box";

    EXPECT_TRUE(game->close_with_return(*box)) << "Return did not close the box " << title;
    ASSERT_EQ(game->ended(), "") << "closing the box " << title;
  }
};

TEST_F(Play, plays_a_game_from_the_start_screen_to_escape) {
  ASSERT_NO_FATAL_FAILURE(start_game());
  const Rect screen = game->x().screen();
  const Rect w = game->window_rect();
  EXPECT_EQ(w, (Rect{(screen.width - 635) / 2, (screen.height - 650) / 2, 635, 650}))
      << "the window is not 635 x 650 and centred on the " << screen.width << " x " << screen.height
      << " screen";

  ASSERT_NO_FATAL_FAILURE(wait_for_start_screen());
  start_screen = game->last_shot();

  CursorImage pointer;
  game->move_pointer(centre_x(place::bare_background), centre_y(place::bare_background));
  EXPECT_TRUE(poll_until(2s,
                         [&] {
                           pointer = game->x().cursor();
                           return is_game_pointer(pointer);
                         }))
      << "over the window the pointer is " << to_string(pointer);
  EXPECT_GT(pointer.opaque_pixels, 30) << "the game's pointer is (nearly) empty";

  // Level 1: six squares at the worked-example places, one of them a little less yellow.
  game->click(place::yellow_button);
  std::optional<GridReading> g = wait_for_level(first_grid, yellow, yellow_odd(1));
  ASSERT_TRUE(g) << "level 1: " << game->grid_problem();
  const Image level1 = game->last_shot();
  const FrameProfile frame = frame_profile(level1, first_grid[0]);
  EXPECT_TRUE(looks_raised(frame)) << "the squares' frame is not lit top left, shaded bottom right";
  for (std::size_t k = 0; k < first_grid.size(); ++k) {
    const Rgb colour = static_cast<int>(k) == g->odd ? yellow_odd(1) : yellow;
    EXPECT_EQ(check_square(level1, first_grid[k], colour, &frame), "") << "square " << k + 1;
  }

  game->move_pointer(centre_x(first_grid[0]), centre_y(first_grid[0]));
  EXPECT_TRUE(poll_until(2s, [&] {
    pointer = game->x().cursor();
    return !is_game_pointer(pointer);
  })) << "over a square the pointer is still the game's";

  // The odd square: the next level, no box.
  game->click(inner(first_grid[g->odd], place::square_frame));
  g = wait_for_level(first_grid, yellow, yellow_odd(2));
  ASSERT_TRUE(g) << "level 2: " << game->grid_problem();
  EXPECT_TRUE(game->x().find_windows(miss_title).empty()) << "a right answer opened a box";

  // Two misses break two hearts and move on; the third ends the game.
  ASSERT_NO_FATAL_FAILURE(miss(*g, miss_title, 0));
  g = wait_for_level(first_grid, yellow, yellow_odd(3));
  ASSERT_TRUE(g) << "level 3 after the first miss: " << game->grid_problem();
  ASSERT_NO_FATAL_FAILURE(miss(*g, miss_title, 1));
  g = wait_for_level(first_grid, yellow, yellow_odd(4));
  ASSERT_TRUE(g) << "level 4 after the second miss: " << game->grid_problem();
  ASSERT_NO_FATAL_FAILURE(miss(*g, game_over_title, -1));
  Image now;
  double panel_change = 0;
  EXPECT_TRUE(poll_until(3s,
                         [&] {
                           now = game->shot();
                           panel_change = share_changed(start_screen, now, place::result_panel, 24);
                           return panel_change > 0.5 &&
                                  share_near(now, place::grid_area, yellow, 8) < 0.01;
                         }))
      << "no result screen: the result panel's area changed by " << panel_change * 100
      << "%, yellow squares left: " << share_near(now, place::grid_area, yellow, 8) * 100 << "%";

  // Again: the start screen as it was, whatever the quip says now.
  game->click(place::again_label);
  double changed = 1;
  EXPECT_TRUE(poll_until(
      3s,
      [&] {
        const Image img = game->shot();
        changed = share_changed(start_screen, img, {0, 0, img.width, img.height}, 0, {place::quip});
        return changed < 0.002;
      }))
      << "after the again label " << changed * 100 << "% of the start screen differs";

  // A colour button during a game starts level 1 of its family over the current grid.
  game->click(place::yellow_button);
  g = wait_for_level(first_grid, yellow, yellow_odd(1));
  ASSERT_TRUE(g) << "level 1 of the second game: " << game->grid_problem();
  game->click(inner(first_grid[g->odd], place::square_frame));
  g = wait_for_level(first_grid, yellow, yellow_odd(2));
  ASSERT_TRUE(g) << "level 2 of the second game: " << game->grid_problem();
  game->click(place::cyan_button);
  g = wait_for_level(first_grid, rgb(0, 255, 255), rgb(98, 255, 255));
  ASSERT_TRUE(g) << "cyan level 1 over yellow level 2: " << game->grid_problem();

  escape_ends_the_program();
}

// A key held down repeats. Its repeats neither close a box that opens meanwhile nor, once a
// fresh Esc has closed a box, the window behind it: only fresh presses act.
TEST_F(Play, held_keys_close_nothing_by_repeating) {
  ASSERT_NO_FATAL_FAILURE(start_game());
  ASSERT_NO_FATAL_FAILURE(wait_for_start_screen());
  XDisplay& x = game->x();
  constexpr auto repeat_delay = 200ms;
  x.auto_repeat(repeat_delay, 20ms);
  auto miss_box = [&](const GridReading& g) {
    game->click(inner(first_grid[g.odd == 0 ? 1 : 0], place::square_frame));
    return game->wait_for_box(miss_title);
  };

  game->click(place::yellow_button);
  std::optional<GridReading> g = wait_for_level(first_grid, yellow, yellow_odd(1));
  ASSERT_TRUE(g) << "level 1: " << game->grid_problem();
  x.focus(game->window());
  x.hold_key(XK_Return, true);
  std::this_thread::sleep_for(2 * repeat_delay);
  std::optional<WindowId> box = miss_box(*g);
  ASSERT_TRUE(box) << "no box after a miss" << game->ended();
  std::this_thread::sleep_for(300ms);
  x.hold_key(XK_Return, false);
  // A release and a press in the same millisecond would look like an auto-repeat to SDL.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(x.geometry(*box)) << "the repeats of a Return held since before the box closed it";
  EXPECT_TRUE(game->close_with_return(*box)) << "a fresh Return did not close the box";

  g = wait_for_level(first_grid, yellow, yellow_odd(2));
  ASSERT_TRUE(g) << "level 2: " << game->grid_problem();
  box = miss_box(*g);
  ASSERT_TRUE(box) << "no box after the second miss" << game->ended();
  x.focus(*box);
  x.hold_key(XK_Escape, true);
  EXPECT_TRUE(game->wait_until_gone(*box, 2s)) << "a fresh Esc did not close the box";
  std::this_thread::sleep_for(repeat_delay + 300ms);
  x.hold_key(XK_Escape, false);
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(game->ended(), "") << "the Esc that closed the box, held on, closed the window";
  escape_ends_the_program();
}

}  // namespace
}  // namespace e2e
