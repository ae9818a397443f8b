#pragma once
// One run of the game in the X server named by $DISPLAY (the CTest entries start a private
// Xvfb around the test). A failing test leaves its shots in the working directory.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "session.h"

namespace e2e {

class E2eTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameSession> game;

  // Starts the game named by $HUEROQ_BINARY and waits for its window.
  void start_game() {
    const char* binary = std::getenv("HUEROQ_BINARY");
    ASSERT_NE(binary, nullptr) << "HUEROQ_BINARY must name the program to test";
    game = std::make_unique<GameSession>(binary);
    ASSERT_TRUE(game->wait_for_window())
        << "no viewable window titled " << main_title << " within 10 s" << game->ended();
  }

  // Waits until the window shows the start screen.
  void wait_for_start_screen() {
    std::string problem;
    ASSERT_TRUE(poll_until(5s,
                           [&] {
                             problem = start_screen_problem(game->shot());
                             return problem.empty();
                           }))
        << "start screen: " << problem << game->ended();
  }

  // Esc on the main window ends the program, with status 0, within a second.
  void escape_ends_the_program() {
    game->x().focus(game->window());
    game->x().key(XK_Escape);
    const std::optional<int> status = game->process().wait_exit(1s);
    ASSERT_TRUE(status) << "the program still runs a second after Esc";
    EXPECT_EQ(describe_status(*status), "exited with 0");
  }

  // Waits until the squares at `cells` show `main_colour` with one square of `odd_colour`.
  std::optional<GridReading> wait_for_level(const std::vector<Rect>& cells, Rgb main_colour,
                                            Rgb odd_colour) {
    return game->wait_for_grid(cells, [&](const GridReading& g) {
      return g.main_colour == main_colour && g.odd_colour == odd_colour;
    });
  }

  void TearDown() override {
    if (!HasFailure() || !game) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string stem = std::string("e2e-") + info->test_suite_name() + "-" + info->name();
    for (const std::string& path : game->save_failure_shots(stem)) {
      std::printf("e2e: screenshot left at %s\n", path.c_str());
    }
  }
};

}  // namespace e2e
