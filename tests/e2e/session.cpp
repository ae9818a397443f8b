/*
 * Measures the game on screen: checks the start screen picture by picture, computes where the
 * squares of a grid lie, reads a grid's colours to find the odd square, and compares square
 * frames. GameSession joins the game's ChildProcess to the X display. wait_for_window finds the
 * main window and stores its id and rectangle; window_rect, shot, click and move_pointer then work
 * in window coordinates, adding the window's current origin. shot also keeps the latest image for
 * last_shot and save_failure_shots.
 */
#include "session.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace e2e {

std::string start_screen_problem(const Image& img) {
  // Every later check reads pixels at fixed window places, so a smaller shot is refused first.
  if (img.width < place::window_width || img.height < place::window_height) {
    return "the shot is smaller than the window";
  }
  // Each picture by a colour it is mostly made of (measured shares: 0.22 to 0.52), so a
  // missing, misplaced or swapped picture shows.
  const struct {
    const char* name;
    Rect rect;
    bool (*made_of)(Rgb);
    double share;
  } pictures[] = {
      {"the yellow button", place::yellow_button,
       [](Rgb c) { return red(c) > 200 && green(c) > 130 && blue(c) < 90; }, 0.12},
      {"the magenta button", place::magenta_button,
       [](Rgb c) { return red(c) > 190 && green(c) < 160 && blue(c) > 130; }, 0.12},
      {"the cyan button", place::cyan_button,
       [](Rgb c) { return red(c) < 120 && green(c) > 160 && blue(c) > 160; }, 0.12},
      {"the grey button", place::grey_button,
       [](Rgb c) {
         const int hi = std::max({red(c), green(c), blue(c)});
         return hi < 110 && hi - std::min({red(c), green(c), blue(c)}) < 30;
       },
       0.12},
      {"the heart board", place::heart_board,
       [](Rgb c) { return red(c) > 235 && green(c) > 235 && blue(c) > 235; }, 0.2},
  };
  // The first picture below its share decides the message, so the array order sets which fault is
  // reported.
  for (const auto& p : pictures) {
    if (share_where(img, p.rect, p.made_of) < p.share) {
      return p.name + std::string(" does not show its picture");
    }
  }
  auto heart_red = [](Rgb c) { return red(c) > 150 && green(c) < 100 && blue(c) < 100; };
  for (int i = 0; i < 3; ++i) {
    if (share_where(img, place::hearts[i], heart_red) < 0.15) {
      return "heart " + std::to_string(i + 1) + " is not mostly red";
    }
  }
  // Small white text: a short quip lights some 90 pixels of the area's 19680.
  auto light = [](Rgb c) { return red(c) >= 200 && green(c) >= 200 && blue(c) >= 200; };
  if (share_where(img, place::quip, light) < 0.001) return "the quip area shows no white text";
  // No squares exist on the start screen, so even 1% near pure yellow counts as a fault.
  if (share_near(img, place::grid_area, rgb(255, 255, 0), 8) > 0.01) {
    return "the grid area shows yellow blocks";
  }
  // An empty string means the start screen passed every check.
  return {};
}

// The grid fills the client area less a 50-pixel margin left and right, 310 above and 50 below.
// For a 635 x 650 client with 2 rows, 3 columns and gap 10: cw = (635 - 100 - 20) / 3 ≈ 171.67 and
// ch = (650 - 360 - 10) / 2 = 140. The cells then start at x 50, 231, 413 and y 310, 460, and each
// is 171 x 140. Positions are truncated from the float size, not from the truncated width.
std::vector<Rect> grid_cells(int client_width, int client_height, int rows, int columns, int gap) {
  const float cw =
      static_cast<float>((client_width - 100 - gap * (columns - 1)) / static_cast<double>(columns));
  const float ch =
      static_cast<float>((client_height - 310 - 50 - gap * (rows - 1)) / static_cast<double>(rows));
  std::vector<Rect> cells;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      cells.push_back({static_cast<int>(std::trunc(50 + (double{cw} + gap) * c)),
                       static_cast<int>(std::trunc(310 + (double{ch} + gap) * r)),
                       static_cast<int>(std::trunc(cw)), static_cast<int>(std::trunc(ch))});
    }
  }
  return cells;
}

std::optional<GridReading> read_grid(const Image& img, const std::vector<Rect>& cells,
                                     std::string* why) {
  auto fail = [&](std::string text) -> std::optional<GridReading> {
    if (why) *why = std::move(text);
    return std::nullopt;
  };
  GridReading g;
  // Counts how many squares show each colour; std::map keeps the colours in a fixed order.
  std::map<Rgb, int> counts;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const std::optional<Rgb> c = uniform_colour(img, inner(cells[k], place::square_frame));
    if (!c)
      return fail("square " + std::to_string(k + 1) + " at " + to_string(cells[k]) +
                  " is not one colour");
    g.colours.push_back(*c);
    ++counts[*c];
  }
  // One colour (no odd square) or three or more colours are both refused.
  if (counts.size() != 2) {
    return fail("the squares show " + std::to_string(counts.size()) + " colours, not 2");
  }
  // With two colours, the one seen once becomes the odd colour and the other the main colour.
  for (const auto& [colour, n] : counts) {
    if (n == 1) {
      g.odd_colour = colour;
    } else {
      g.main_colour = colour;
    }
  }
  // This is reached when neither count is 1, for example 3 and 3 in six squares. odd_colour was
  // then never set, and its looked-up count is not 1.
  if (counts[g.odd_colour] != 1) return fail("no square differs from all the others");
  // Exactly one square has odd_colour here, so `odd` ends as its index.
  for (std::size_t k = 0; k < g.colours.size(); ++k) {
    if (g.colours[k] == g.odd_colour) g.odd = static_cast<int>(k);
  }
  return g;
}

FrameProfile frame_profile(const Image& img, const Rect& cell) {
  FrameProfile p;
  const int mx = centre_x(cell);
  const int my = centre_y(cell);
  // Samples a line through the middle of each side, from the outer edge inward,
  // place::square_frame pixels deep.
  for (int i = 0; i < place::square_frame; ++i) {
    p.top[i] = img.at(mx, cell.top + i);
    p.left[i] = img.at(cell.left + i, my);
    p.bottom[i] = img.at(mx, cell.bottom() - 1 - i);
    p.right[i] = img.at(cell.right() - 1 - i, my);
  }
  return p;
}

bool looks_raised(const FrameProfile& p) {
  // Brightness is the sum of the channels, from 0 to 765.
  auto light = [](Rgb c) { return red(c) + green(c) + blue(c); };
  int lit = 0;
  int shaded = 0;
  for (int i = 0; i < place::square_frame; ++i) {
    lit += light(p.top[i]) + light(p.left[i]);
    shaded += light(p.bottom[i]) + light(p.right[i]);
  }
  // The frame looks raised when top and left together are brighter than bottom and right.
  return lit > shaded;
}

std::string check_square(const Image& img, const Rect& cell, Rgb colour,
                         const FrameProfile* frame) {
  const Rect fill = inner(cell, place::square_frame);
  // The cell must lie wholly inside the shot before any pixel of it is read.
  if (intersection(cell, {0, 0, img.width, img.height}) != cell) {
    return "square " + to_string(cell) + " lies outside the shot";
  }
  const std::optional<Rgb> c = uniform_colour(img, fill);
  if (!c) return "the inner area " + to_string(fill) + " is not one colour";
  if (*c != colour) {
    return "the inner area " + to_string(fill) + " is " + to_string(*c) + ", not " +
           to_string(colour);
  }
  // The frame's innermost line must not have the fill colour, or the fill reaches past it.
  const Rect ring = inner(cell, place::square_frame - 1);
  for (int x = ring.left; x < ring.right(); ++x) {
    if (img.at(x, ring.top) == colour || img.at(x, ring.bottom() - 1) == colour) {
      return "the fill reaches the frame at x " + std::to_string(x);
    }
  }
  for (int y = ring.top; y < ring.bottom(); ++y) {
    if (img.at(ring.left, y) == colour || img.at(ring.right() - 1, y) == colour) {
      return "the fill reaches the frame at y " + std::to_string(y);
    }
  }
  // Compares every sampled frame pixel with the profile taken from the first square.
  if (frame && frame_profile(img, cell) != *frame) {
    return "the frame of " + to_string(cell) + " differs from the first square's";
  }
  return {};
}

// The game starts with the test's own environment and no extra variables.
GameSession::GameSession(const std::string& binary) : game_({binary}) {}

std::string GameSession::ended() {
  // A zero limit makes a single check without waiting. The text starts with a space so it can be
  // appended to failure messages.
  const std::optional<int> status = game_.wait_exit(0ms);
  return status ? " (the program has ended: " + describe_status(*status) + ")" : "";
}

bool GameSession::wait_for_window(std::chrono::milliseconds limit) {
  return poll_until(limit,
                    [&] {
                      // If the process has ended, polling stops; window_ then decides the result.
                      if (!game_.running())
                        return true;  // the caller looks at window() and the process
                      const std::vector<WindowId> found = x_.find_windows(main_title);
                      if (found.empty()) return false;
                      // When several windows match main_title, the first one found is used.
                      window_ = found.front();
                      const std::optional<Rect> r = x_.geometry(window_);
                      if (!r) return false;
                      rect_ = *r;
                      return true;
                    }) &&
         window_ != 0;
}

Rect GameSession::window_rect() {
  // Once the window is gone, the last known rectangle is still returned.
  if (const std::optional<Rect> r = x_.geometry(window_)) rect_ = *r;
  return rect_;
}

Image GameSession::shot() {
  const Rect w = window_rect();
  const Image part = x_.grab(w);
  // Window pixels that are off the screen stay 0. The grabbed part is placed at seen's offset
  // inside the window: a window at left -10 puts grabbed column 0 at window column 10.
  const Rect seen = intersection(w, x_.screen());
  Image img{w.width, w.height, std::vector<Rgb>(static_cast<std::size_t>(w.width) * w.height, 0)};
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) {
      const int wx = seen.left - w.left + x;
      const int wy = seen.top - w.top + y;
      img.pixels[static_cast<std::size_t>(wy) * img.width + wx] = part.at(x, y);
    }
  }
  // Kept for last_shot and for save_failure_shots.
  last_ = img;
  return img;
}

void GameSession::move_pointer(int x, int y) {
  const Rect w = window_rect();
  // Window-relative coordinates become screen coordinates through the window's current origin.
  x_.move_pointer(w.left + x, w.top + y);
}

void GameSession::click(int x, int y) {
  const Rect w = window_rect();
  x_.click(w.left + x, w.top + y);
}

std::optional<WindowId> GameSession::wait_for_box(const std::string& title,
                                                  std::chrono::milliseconds limit) {
  std::optional<WindowId> box;
  // The poll result is not used: an empty `box` already means the time ran out.
  poll_until(limit, [&] {
    const std::vector<WindowId> found = x_.find_windows(title);
    if (!found.empty()) box = found.front();
    return box.has_value();
  });
  return box;
}

bool GameSession::wait_until_gone(WindowId w, std::chrono::milliseconds limit) {
  // A window counts as gone once its geometry can no longer be read.
  return poll_until(limit, [&] { return !x_.geometry(w); });
}

bool GameSession::close_with_return(WindowId box) {
  // The box is focused first so that Return reaches it and not the main window.
  x_.focus(box);
  x_.key(XK_Return);
  return wait_until_gone(box);
}

std::vector<std::string> GameSession::save_failure_shots(const std::string& stem) {
  std::vector<std::string> paths;
  const std::filesystem::path dir = std::filesystem::current_path();
  // Skipped when no shot has been taken yet.
  if (!last_.empty()) {
    const std::string p = (dir / (stem + ".last.png")).string();
    if (write_png(last_, p)) paths.push_back(p);
  }
  // Callers use this inside a catch handler, so a failed screen grab is logged and the paths
  // already written are still returned.
  try {
    const Image screen = x_.grab(x_.screen());
    const std::string p = (dir / (stem + ".screen.png")).string();
    if (write_png(screen, p)) paths.push_back(p);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "e2e: no screen shot: %s\n", e.what());
  }
  return paths;
}

}  // namespace e2e
