#pragma once
// One run of the game in the X server named by $DISPLAY (the CTest entries start a private
// Xvfb around the test). A failing test leaves its shots in the working directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "session.h"

namespace e2e {

inline constexpr Rgb yellow = rgb(255, 255, 0);
// The odd square of yellow level k in a new game.
constexpr Rgb yellow_odd(int level) {
  return rgb(255, 255, 100 - 2 * level);
}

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
