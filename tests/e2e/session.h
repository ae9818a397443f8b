#pragma once
// The game as a player sees it: the process, its window, the places of its controls, and the
// grid of squares read back from the screen.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "image.h"
#include "process.h"
#include "x_display.h"

namespace e2e {

using namespace std::chrono_literals;

inline const std::string main_title = "Hueroq辩色游戏";
inline const std::string miss_title = "你答错了";
inline const std::string game_over_title = "你妈喊你吃饭。";

inline constexpr Rgb yellow = rgb(255, 255, 0);
// The odd square of yellow level k in a new game.
constexpr Rgb yellow_odd(int level) {
  return rgb(255, 255, 100 - 2 * level);
}

// Window coordinates of what the checks look at, at the designed size 635 x 650.
namespace place {
inline constexpr int window_width = 635;
inline constexpr int window_height = 650;
inline constexpr Rect yellow_button{184, 224, 56, 56};
inline constexpr Rect magenta_button{261, 224, 56, 56};
inline constexpr Rect cyan_button{338, 224, 56, 56};
inline constexpr Rect grey_button{416, 224, 56, 56};
inline constexpr Rect hearts[] = {{449, 37, 40, 40}, {501, 37, 40, 40}, {551, 37, 40, 40}};
inline constexpr Rect heart_board{8, 48, 150, 200};
inline constexpr Rect quip{164, 164, 410, 48};
inline constexpr Rect grid_area{50, 310, 535, 290};
inline constexpr Rect result_panel{113, 64, 400, 532};
inline constexpr Rect again_label{400, 536, 80, 32};
// Somewhere on the frame's background, away from every control and the edges.
inline constexpr Rect bare_background{300, 100, 10, 10};
// The raised frame every square draws inside its rectangle.
inline constexpr int square_frame = 3;
}  // namespace place

inline int centre_x(const Rect& r) {
  return r.left + r.width / 2;
}
inline int centre_y(const Rect& r) {
  return r.top + r.height / 2;
}
inline Rect inner(const Rect& r, int inset) {
  return {r.left + inset, r.top + inset, r.width - 2 * inset, r.height - 2 * inset};
}

// Empty when `img` (a shot of the window) shows the start screen: colour buttons, hearts,
// heart board and a quip drawn, and no squares; else what is missing.
std::string start_screen_problem(const Image& img);

inline bool is_game_pointer(const CursorImage& c) {
  return c.width == 32 && c.height == 32 && c.hot_x == 8 && c.hot_y == 3;
}

// Where the squares of a rows x columns grid with `gap` lie in a client area of w x h: margins
// 50 left, right and bottom, 310 on top; the cell size is kept in single precision and the
// positions add it up untruncated.
std::vector<Rect> grid_cells(int client_width, int client_height, int rows, int columns, int gap);

// A grid as the screen shows it: every square one colour, all alike but one.
struct GridReading {
  std::vector<Rgb> colours;  // square k at k - 1
  Rgb main_colour = 0;
  Rgb odd_colour = 0;
  int odd = 0;  // 0-based
};
// The grid in `cells`, or nothing (and why, in `why`) when a square is not one colour or the
// colours are not all alike but one.
std::optional<GridReading> read_grid(const Image& img, const std::vector<Rect>& cells,
                                     std::string* why = nullptr);
// The frame's three lines at the middle of each side, from the outside in.
struct FrameProfile {
  Rgb top[3]{};
  Rgb left[3]{};
  Rgb bottom[3]{};
  Rgb right[3]{};
  friend bool operator==(const FrameProfile&, const FrameProfile&) = default;
};
FrameProfile frame_profile(const Image& img, const Rect& cell);
// Lit along the top and left, shaded along the bottom and right.
bool looks_raised(const FrameProfile& p);

// Empty when the square at `cell` is its colour exactly inside its 3-pixel frame (and, given
// `frame`, its frame looks like that one), else what is wrong.
std::string check_square(const Image& img, const Rect& cell, Rgb colour,
                         const FrameProfile* frame = nullptr);

class GameSession {
 public:
  // Starts `binary` on $DISPLAY. Throws std::runtime_error when the display cannot be opened.
  explicit GameSession(const std::string& binary);

  XDisplay& x() { return x_; }
  ChildProcess& process() { return game_; }
  // Empty while the program runs, else how it ended: for messages about a wait that failed.
  std::string ended();

  // Waits for the main window to be viewable; false when it did not appear within `limit`.
  bool wait_for_window(std::chrono::milliseconds limit = 10s);
  WindowId window() const { return window_; }
  // Where the main window is now (the last known place if it is not viewable).
  Rect window_rect();

  // The window's pixels in window coordinates; parts off the screen are black.
  Image shot();
  // The shot most recently taken, whatever it showed.
  const Image& last_shot() const { return last_; }

  // Input at window coordinates.
  void click(int x, int y);
  void click(const Rect& r) { click(centre_x(r), centre_y(r)); }
  void move_pointer(int x, int y);

  // Waits until `cells` show a grid that `accept` takes and the runner has gone by: the grid
  // has been whole since the runner left it, or for long enough that the runner cannot come.
  template <class Accept>
  std::optional<GridReading> wait_for_grid(const std::vector<Rect>& cells, Accept&& accept,
                                           std::chrono::milliseconds limit = 6s);
  // Why the last wait_for_grid gave up.
  const std::string& grid_problem() const { return grid_problem_; }

  // A viewable window titled `title`, within `limit`.
  std::optional<WindowId> wait_for_box(const std::string& title,
                                       std::chrono::milliseconds limit = 5s);
  bool wait_until_gone(WindowId w, std::chrono::milliseconds limit = 5s);
  // Presses Return in the box `box`; true when the box has gone within 5 s.
  bool close_with_return(WindowId box);

  // Writes the whole screen and the last shot next to the test log; returns their paths.
  std::vector<std::string> save_failure_shots(const std::string& stem);

 private:
  XDisplay x_;
  ChildProcess game_;
  WindowId window_ = 0;
  Rect rect_{};
  Image last_;
  std::string grid_problem_;
};

template <class Accept>
std::optional<GridReading> GameSession::wait_for_grid(const std::vector<Rect>& cells,
                                                      Accept&& accept,
                                                      std::chrono::milliseconds limit) {
  using clock = std::chrono::steady_clock;
  // The runner crosses the grid from its second tick (60 ms after the level start) to its
  // ninth; a grid seen whole that long after the runner left it, or whole for longer than a
  // whole run, is safe to press.
  constexpr auto quiet_after_runner = 60ms;
  constexpr auto quiet_without_runner = 450ms;
  std::optional<clock::time_point> whole_since;
  bool runner_seen = false;
  std::optional<GridReading> result;
  grid_problem_ = "no grid yet";
  const bool done = poll_until(limit, [&] {
    const Image img = shot();
    std::string why;
    std::optional<GridReading> g = read_grid(img, cells, &why);
    if (g && !accept(*g)) {
      why = "a grid of main colour " + to_string(g->main_colour) + " and odd colour " +
            to_string(g->odd_colour) + " at square " + std::to_string(g->odd + 1) +
            ", not the one awaited";
      g.reset();
    }
    const auto now = clock::now();
    if (!g) {
      if (whole_since) runner_seen = true;
      whole_since.reset();
      grid_problem_ = why;
      return false;
    }
    if (!whole_since) whole_since = now;
    result = std::move(g);
    const auto quiet = now - *whole_since;
    return quiet >= (runner_seen ? quiet_after_runner : quiet_without_runner);
  });
  if (!done) {
    grid_problem_ += ended();
    return std::nullopt;
  }
  return result;
}

}  // namespace e2e
