// Another client destroys or unmaps the game's windows, as a crashing window manager or a tool
// like xdotool can: a destroyed box counts as answered, a destroyed main window ends the
// program with status 1, an unmapped box comes back. With no window manager and under openbox.
#include <signal.h>

#include "fixture.h"
#include "window_manager.h"

namespace e2e {
namespace {

const std::vector<Rect> first_grid =
    grid_cells(place::window_width, place::window_height, 2, 3, 10);

class OtherClient : public E2eTest, public ::testing::WithParamInterface<bool> {
 protected:
  std::optional<Openbox> openbox;

  void SetUp() override {
    if (!GetParam()) return;
    try {
      openbox.emplace();
    } catch (const std::exception& e) {
      FAIL() << e.what();
    }
  }

  void TearDown() override {
    E2eTest::TearDown();
    game.reset();  // before the window manager goes
  }

  // Starts a game and misses on level 1; `box` is then the open box.
  void open_box_after_a_miss(WindowId& box) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    ASSERT_NO_FATAL_FAILURE(wait_for_start_screen());
    game->click(place::yellow_button);
    const std::optional<GridReading> g = wait_for_level(first_grid, yellow, yellow_odd(1));
    ASSERT_TRUE(g) << "level 1: " << game->grid_problem();
    game->click(inner(first_grid[g->odd == 0 ? 1 : 0], place::square_frame));
    const std::optional<WindowId> found = game->wait_for_box(miss_title);
    ASSERT_TRUE(found) << "no box after a miss" << game->ended();
    box = *found;
  }

  // Level 2 appears, as after answering the box, and takes presses: its odd square leads on.
  void game_goes_on() {
    std::optional<GridReading> g = wait_for_level(first_grid, yellow, yellow_odd(2));
    ASSERT_TRUE(g) << "level 2 after the box: " << game->grid_problem();
    game->click(inner(first_grid[g->odd], place::square_frame));
    g = wait_for_level(first_grid, yellow, yellow_odd(3));
    ASSERT_TRUE(g) << "level 3 after a right answer: " << game->grid_problem();
  }

  void sigterm_ends_it_cleanly() {
    ASSERT_EQ(kill(game->process().pid(), SIGTERM), 0);
    const std::optional<int> status = game->process().wait_exit(5s);
    ASSERT_TRUE(status) << "the program still runs 5 s after SIGTERM";
    EXPECT_EQ(describe_status(*status), "exited with 0");
  }
};

TEST_P(OtherClient, destroyed_box_counts_as_answered) {
  WindowId box = 0;
  ASSERT_NO_FATAL_FAILURE(open_box_after_a_miss(box));
  game->x().destroy(box);
  ASSERT_NO_FATAL_FAILURE(game_goes_on());
  EXPECT_TRUE(game->x().find_windows(miss_title).empty()) << "a box is open again";
  sigterm_ends_it_cleanly();
}

TEST_P(OtherClient, destroyed_main_window_ends_the_program_with_status_1) {
  WindowId box = 0;
  ASSERT_NO_FATAL_FAILURE(open_box_after_a_miss(box));
  game->x().destroy(game->window());
  const std::optional<int> status = game->process().wait_exit(1s);
  ASSERT_TRUE(status) << "the program still runs a second after its window was destroyed";
  EXPECT_EQ(describe_status(*status), "exited with 1");
}

TEST_P(OtherClient, unmapped_box_comes_back) {
  WindowId box = 0;
  ASSERT_NO_FATAL_FAILURE(open_box_after_a_miss(box));
  game->x().unmap(box);
  // The same box, viewable again: found by its title, it is the only one.
  std::vector<WindowId> shown;
  EXPECT_TRUE(poll_until(3s,
                         [&] {
                           shown = game->x().find_windows(miss_title);
                           return !shown.empty();
                         }))
      << "the unmapped box stays unmapped" << game->ended();
  ASSERT_EQ(shown, std::vector<WindowId>{box});
  EXPECT_TRUE(game->close_with_return(box)) << "Return did not close the box shown again";
  ASSERT_NO_FATAL_FAILURE(game_goes_on());
  sigterm_ends_it_cleanly();
}

// The window manager iconifies the main window and its box together: that is no unmap to undo.
// Shown again, both are back and the box still answers.
TEST_P(OtherClient, box_iconified_with_its_window_stays_so_until_shown_again) {
  if (!GetParam()) GTEST_SKIP() << "only a window manager iconifies";
  WindowId box = 0;
  ASSERT_NO_FATAL_FAILURE(open_box_after_a_miss(box));
  XDisplay& x = game->x();
  x.iconify(game->window());
  ASSERT_TRUE(poll_until(3s, [&] { return !x.viewable(game->window()) && !x.viewable(box); }))
      << "openbox did not iconify the window and its box";
  EXPECT_FALSE(poll_until(500ms, [&] { return x.viewable(box); }))
      << "the box was shown again over the iconified window";
  x.activate(game->window());
  EXPECT_TRUE(poll_until(3s, [&] { return x.viewable(game->window()) && x.viewable(box); }))
      << "the window and its box are not both back";
  EXPECT_TRUE(game->close_with_return(box)) << "Return did not close the box";
  ASSERT_NO_FATAL_FAILURE(game_goes_on());
  sigterm_ends_it_cleanly();
}

INSTANTIATE_TEST_SUITE_P(, OtherClient, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "openbox" : "bare";
                         });

}  // namespace
}  // namespace e2e
