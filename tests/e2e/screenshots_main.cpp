// Plays a short game in the X server named by $DISPLAY and saves the README's pictures:
//   e2e_screenshots PROGRAM OUT_DIR
// writes OUT_DIR/start.png, level.png, message-box.png and result.png, each cropped to the
// window (the message box over the main window), under openbox.
#include <X11/keysym.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "session.h"
#include "window_manager.h"

namespace e2e {
namespace {

constexpr int shown_level = 7;  // the first 3 x 3 grid

std::vector<Rect> cells_for_level(int level) {
  return grid_cells(place::window_width, place::window_height, level <= 6 ? 2 : 3, 3, 10);
}

GridReading await_level(GameSession& game, int level) {
  const std::optional<GridReading> g =
      game.wait_for_grid(cells_for_level(level), [&](const GridReading& r) {
        return r.main_colour == yellow && r.odd_colour == yellow_odd(level);
      });
  if (!g) throw std::runtime_error("level " + std::to_string(level) + ": " + game.grid_problem());
  return *g;
}

void save(const Image& img, const std::filesystem::path& path) {
  if (!write_png(img, path.string())) throw std::runtime_error("cannot write " + path.string());
  std::printf("%s\n", path.string().c_str());
}

// Misses at `level`, waits for the box, hands its id back.
WindowId miss(GameSession& game, const GridReading& g, int level, const std::string& title) {
  game.click(inner(cells_for_level(level)[g.odd == 0 ? 1 : 0], place::square_frame));
  const std::optional<WindowId> box = game.wait_for_box(title);
  if (!box) throw std::runtime_error("no box titled " + title + game.ended());
  return *box;
}

void close_box(GameSession& game, WindowId box) {
  if (!game.close_with_return(box)) {
    throw std::runtime_error("Return did not close a box" + game.ended());
  }
}

void run(GameSession& game, const std::filesystem::path& out) {
  if (!game.wait_for_window()) throw std::runtime_error("the window did not appear");
  game.x().move_pointer(0, 0);  // away from the caption buttons
  std::string problem;
  if (!poll_until(5s, [&] {
        problem = start_screen_problem(game.shot());
        return problem.empty();
      })) {
    throw std::runtime_error("start screen: " + problem + game.ended());
  }
  const Image start = game.last_shot();
  save(start, out / "start.png");

  game.click(place::yellow_button);
  GridReading g = await_level(game, 1);
  for (int level = 1; level < shown_level; ++level) {
    game.click(inner(cells_for_level(level)[g.odd], place::square_frame));
    g = await_level(game, level + 1);
  }
  game.x().move_pointer(0, 0);
  save(game.last_shot(), out / "level.png");

  int level = shown_level;
  const Image screen_before = game.x().grab(game.x().screen());
  const WindowId box = miss(game, g, level, miss_title);
  std::optional<Rect> b;
  // Drawn once most of its place differs from what was there before it opened.
  if (!poll_until(3s, [&] {
        b = game.x().frame_geometry(box);
        if (!b) return false;
        const Image now = game.x().grab(game.x().screen());
        return share_changed(screen_before, now, *b, 8) > 0.5;
      })) {
    throw std::runtime_error("the message box was not drawn");
  }
  save(game.x().grab(bounding_union(game.window_rect(), *b)), out / "message-box.png");
  close_box(game, box);

  for (const std::string& title : {miss_title, game_over_title}) {
    g = await_level(game, ++level);
    close_box(game, miss(game, g, level, title));
  }
  Image result;
  if (!poll_until(3s, [&] {
        result = game.shot();
        return share_near(result, place::grid_area, yellow, 8) < 0.01 &&
               share_changed(start, result, place::result_panel, 24) > 0.5;
      })) {
    throw std::runtime_error("no result screen after the third miss");
  }
  save(result, out / "result.png");

  game.x().focus(game.window());
  game.x().key(XK_Escape);
  game.process().wait_exit(1s);
}

}  // namespace
}  // namespace e2e

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PROGRAM OUT_DIR\n", argv[0]);
    return 2;
  }
  try {
    std::filesystem::create_directories(argv[2]);
    // Under a window manager, so the message box shows its title in a caption.
    e2e::Openbox openbox;
    e2e::GameSession game(argv[1]);
    try {
      e2e::run(game, argv[2]);
    } catch (const std::exception& e) {
      for (const std::string& path : game.save_failure_shots("screenshots-failure")) {
        std::fprintf(stderr, "e2e_screenshots: screenshot left at %s\n", path.c_str());
      }
      throw;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "e2e_screenshots: %s\n", e.what());
    return 1;
  }
  return 0;
}
