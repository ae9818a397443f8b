// The game as a player feels it, measured from outside through the X server.
//
//   press_pixels press GAME PRESS_WINDOW LAUNCHES
//     From an XTest press to the moment the new grid is on the screen, against a bare SDL window
//     (bench/press_window.cpp) that repaints on a press, measured the same way and in turns with
//     the game: a colour button to the level-1 grid, and the odd square to the next level's grid.
//     "On the screen" is XDamage on the root reporting a change, after which a readback of the
//     window shows the whole new grid (the game) or the new colour (the bare window).
//   press_pixels memory GAME SESSIONS
//     Peak RSS of the game over a scripted session (three whole games, one of them to level 50,
//     with misses, their boxes and the result screens) against the game left on its start
//     screen, run by run in turns.
//
// Prints "key value" lines; every sample goes to standard error. Needs a screen of at least
// 1920 x 1080 so that the two windows of the press figures do not overlap.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules.h"

extern char** environ;

namespace {

constexpr int window_width = 635;
constexpr int window_height = 650;
// What the game's readback covers, in window coordinates: the grid's area. The bare window is
// read over the same rectangle.
constexpr game::Rect grid_area{50, 310, 535, 290};

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "press_pixels: %s\n", why.c_str());
  std::exit(2);
}

double now_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      fail("cannot start " + args[0]);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) stop();
  }
  pid_t pid() const { return pid_; }
  // Ends it as a window manager's close would (the SDL programs take TERM as a quit) and
  // returns its peak resident set in kB.
  long stop() {
    show_memory();
    kill(pid_, SIGTERM);
    int status = 0;
    rusage usage{};
    const pid_t got = wait4(pid_, &status, 0, &usage);
    pid_ = 0;
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("a program failed");
    return usage.ru_maxrss;
  }

 private:
  // For reading the figures: what the resident set is made of at the end.
  void show_memory() const {
    const std::string path = "/proc/" + std::to_string(pid_) + "/status";
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      char line[128];
      std::string shown;
      while (std::fgets(line, sizeof line, f)) {
        const std::string_view l(line);
        if (l.starts_with("VmHWM") || l.starts_with("VmRSS") || l.starts_with("Rss") ||
            l.starts_with("Threads")) {
          shown += std::string(l.substr(0, l.size() - 1)) + "  ";
        }
      }
      std::fclose(f);
      std::fprintf(stderr, "at the end: %s\n", shown.c_str());
    }
  }

  pid_t pid_ = 0;
};

class Screen {
 public:
  Screen() {
    d_ = XOpenDisplay(nullptr);
    if (!d_) fail("cannot open the display");
    root_ = DefaultRootWindow(d_);
    int error_base = 0;
    int major = 0, minor = 0;
    if (!XDamageQueryExtension(d_, &damage_base_, &error_base) ||
        !XTestQueryExtension(d_, &error_base, &error_base, &major, &minor)) {
      fail("the X server lacks XDamage or XTest");
    }
    XSelectInput(d_, root_, SubstructureNotifyMask);
    damage_ = XDamageCreate(d_, root_, XDamageReportNonEmpty);
    pid_atom_ = XInternAtom(d_, "_NET_WM_PID", False);
    XSync(d_, False);
    const int width = DisplayWidth(d_, DefaultScreen(d_));
    const int height = DisplayHeight(d_, DefaultScreen(d_));
    if (width < 1920 || height < 1080) fail("the screen is smaller than 1920 x 1080");
  }
  ~Screen() { XCloseDisplay(d_); }

  // The next top-level window of `pid` mapped; with `main`, the one of the game's size.
  Window wait_mapped(pid_t pid, bool main) {
    const double end = now_ms() + 20'000;
    while (now_ms() < end) {
      XEvent e;
      if (!next_event(e, end)) break;
      if (e.type == damage_base_ + XDamageNotify) continue;
      if (e.type != MapNotify || e.xmap.override_redirect || pid_of(e.xmap.window) != pid) {
        continue;
      }
      XWindowAttributes a;
      if (!XGetWindowAttributes(d_, e.xmap.window, &a)) continue;
      if (main && (a.width != window_width || a.height != window_height)) continue;
      return e.xmap.window;
    }
    fail("no window appeared");
  }

  void wait_unmapped(Window w) {
    const double end = now_ms() + 10'000;
    while (now_ms() < end) {
      XEvent e;
      if (!next_event(e, end)) break;
      if ((e.type == UnmapNotify && e.xunmap.window == w) ||
          (e.type == DestroyNotify && e.xdestroywindow.window == w)) {
        return;
      }
    }
    fail("a box did not close");
  }

  // Until nothing on the screen has changed for `ms` (at most `limit_ms` in all).
  void wait_quiet(double ms, double limit_ms = 5000) {
    const double end = now_ms() + limit_ms;
    double last = now_ms();
    while (now_ms() - last < ms && now_ms() < end) {
      XEvent e;
      if (next_event(e, std::min(end, last + ms)) && e.type == damage_base_ + XDamageNotify) {
        last = now_ms();
      }
    }
  }

  // When the next damage shows up, or nothing by `deadline`.
  std::optional<double> next_damage(double deadline) {
    XEvent e;
    while (next_event(e, deadline)) {
      if (e.type == damage_base_ + XDamageNotify) return now_ms();
    }
    return std::nullopt;
  }

  // The pixels of `w` at the given window points, read back in one request over the grid area.
  std::vector<unsigned long> read(Window w, const std::vector<game::Rect>& squares) {
    std::vector<unsigned long> out;
    XImage* image = XGetImage(d_, w, grid_area.left, grid_area.top, grid_area.width,
                              grid_area.height, AllPlanes, ZPixmap);
    if (!image) return out;
    for (const game::Rect& r : squares) {
      const int x = r.left + r.width / 2 - grid_area.left;
      const int y = r.top + r.height / 2 - grid_area.top;
      const bool inside = x >= 0 && y >= 0 && x < grid_area.width && y < grid_area.height;
      out.push_back(inside ? XGetPixel(image, x, y) & 0xffffff : 0x1000000);
    }
    XDestroyImage(image);
    return out;
  }

  std::pair<int, int> origin(Window w) {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d_, w, root_, 0, 0, &x, &y, &child);
    return {x, y};
  }

  void move(int x, int y) {
    XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
    XSync(d_, False);
  }
  // The press goes out at once; the caller times from just before.
  void press() {
    XTestFakeButtonEvent(d_, 1, True, CurrentTime);
    XFlush(d_);
  }
  void release() {
    XTestFakeButtonEvent(d_, 1, False, CurrentTime);
    XSync(d_, False);
  }
  void key_to(Window w, KeySym sym) {
    XSetInputFocus(d_, w, RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d_, sym);
    XTestFakeKeyEvent(d_, code, True, CurrentTime);
    XTestFakeKeyEvent(d_, code, False, CurrentTime);
    XSync(d_, False);
  }

 private:
  // The next event, or false when none came by `deadline`. Damage is acknowledged at once so
  // that the next change reports again.
  bool next_event(XEvent& e, double deadline) {
    while (XPending(d_) == 0) {
      const double left = deadline - now_ms();
      if (left <= 0) return false;
      pollfd fd{ConnectionNumber(d_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left) + 1);
    }
    XNextEvent(d_, &e);
    if (e.type == damage_base_ + XDamageNotify) XDamageSubtract(d_, damage_, None, None);
    return true;
  }

  long pid_of(Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d_, w, pid_atom_, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1 && format == 32) {
      pid = *reinterpret_cast<long*>(data);
    }
    if (data) XFree(data);
    return pid;
  }

  Display* d_ = nullptr;
  Window root_ = 0;
  int damage_base_ = 0;
  Damage damage_ = 0;
  Atom pid_atom_ = 0;
};

// ---- The game's screens --------------------------------------------------------------------

struct Button {
  int x, y;
};
constexpr Button family_button[] = {{}, {212, 252}, {289, 252}, {366, 252}, {444, 252}};
constexpr Button again_label{440, 552};

std::vector<game::Rect> squares_of_level(int level) {
  const int count = game::cell_count_for_level(level);
  const game::GridShape shape = game::grid_shape(count);
  game::GridParams p;
  p.client_width = window_width;
  p.client_height = window_height;
  p.count = count;
  p.rows = shape.rows;
  p.columns = shape.columns;
  p.gap_x = p.gap_y = shape.gap;
  return game::layout_grid(p);
}

unsigned long x_pixel(game::Colour c) {
  return static_cast<unsigned long>((c & 0xff) << 16 | (c & 0xff00) | (c >> 16 & 0xff));
}

// The 0-based odd square when the readback is the whole grid of `level` in a game of `family`
// (yellow, magenta or cyan, whose colour step is twice the level); where all squares share one
// colour, square 1 counts as the odd one.
std::optional<int> odd_square(const std::vector<unsigned long>& pixels, int family, int level) {
  const game::ColourPair pair = game::colours_at(family, std::min(2 * level, 100), 0);
  const unsigned long main = x_pixel(pair.main), odd = x_pixel(pair.odd);
  int found = -1, odd_count = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] == main && main != odd) continue;
    if (pixels[i] != odd) return std::nullopt;
    if (found < 0) found = static_cast<int>(i);
    ++odd_count;
  }
  if (pixels.empty()) return std::nullopt;
  if (main == odd) return 0;
  if (odd_count != 1) return std::nullopt;
  return found;
}

struct Game {
  Screen& screen;
  Child child;
  Window window;
  int left, top;

  Game(Screen& s, const std::string& path)
      : screen(s), child({path}), window(s.wait_mapped(child.pid(), true)) {
    std::tie(left, top) = screen.origin(window);
    // The first frame and the first quip.
    screen.wait_quiet(300);
  }

  // Presses at a window point and times it until the grid of `level` shows in full; returns
  // the time and the odd square then shown.
  std::pair<double, int> press_for_grid(Button at, int family, int level) {
    const std::vector<game::Rect> squares = squares_of_level(level);
    screen.move(left + at.x, top + at.y);
    screen.wait_quiet(30);
    const double start = now_ms();
    screen.press();
    const double deadline = start + 5000;
    for (;;) {
      const std::optional<double> seen = screen.next_damage(deadline);
      if (!seen) fail("the grid of level " + std::to_string(level) + " never showed");
      if (const auto odd = odd_square(screen.read(window, squares), family, level)) {
        screen.release();
        return {*seen - start, *odd};
      }
    }
  }

  Button centre_of(const game::Rect& r) { return {r.left + r.width / 2, r.top + r.height / 2}; }

  // A square other than the odd one: a box opens and is closed with Enter.
  void miss(int level, int odd) {
    const std::vector<game::Rect> squares = squares_of_level(level);
    const Button wrong = centre_of(squares[odd == 0 ? 1 : 0]);
    screen.move(left + wrong.x, top + wrong.y);
    screen.press();
    screen.release();
    const Window box = screen.wait_mapped(child.pid(), false);
    screen.wait_quiet(50);
    screen.key_to(box, XK_Return);
    screen.wait_unmapped(box);
  }
};

// ---- press ---------------------------------------------------------------------------------

int run_press(const std::string& game_path, const std::string& window_path, int launches) {
  Screen screen;
  // The bare window at the screen's top left, clear of the game's centred window.
  Child bare_child({window_path, "0", "0"});
  const Window bare = screen.wait_mapped(bare_child.pid(), true);
  screen.wait_quiet(200);
  const std::vector<game::Rect> probe = squares_of_level(1);
  auto bare_press = [&] {
    screen.move(300, 400);
    screen.wait_quiet(30);
    const std::vector<unsigned long> before = screen.read(bare, probe);
    const double start = now_ms();
    screen.press();
    for (;;) {
      const std::optional<double> seen = screen.next_damage(start + 5000);
      if (!seen) fail("the bare window never repainted");
      const std::vector<unsigned long> now = screen.read(bare, probe);
      if (!now.empty() && now[0] != before[0] &&
          std::all_of(now.begin(), now.end(), [&](unsigned long p) { return p == now[0]; })) {
        screen.release();
        return *seen - start;
      }
    }
  };

  std::vector<double> bare_ms, colour_ms, odd_ms, colour_ratio, odd_ratio;
  for (int launch = 0; launch < launches; ++launch) {
    Game g(screen, game_path);
    for (const int family : {game::yellow, game::magenta}) {
      double floor = bare_press();
      auto [ms, odd] = g.press_for_grid(family_button[family], family, 1);
      bare_ms.push_back(floor);
      colour_ms.push_back(ms);
      colour_ratio.push_back(ms / floor);
      std::fprintf(stderr, "colour press: game %6.2f ms, bare %6.2f ms\n", ms, floor);
      for (int level = 2; level <= 3; ++level) {
        screen.wait_quiet(150);
        const std::vector<game::Rect> before = squares_of_level(level - 1);
        floor = bare_press();
        std::tie(ms, odd) = g.press_for_grid(g.centre_of(before[odd]), family, level);
        bare_ms.push_back(floor);
        odd_ms.push_back(ms);
        odd_ratio.push_back(ms / floor);
        std::fprintf(stderr, "odd press:    game %6.2f ms, bare %6.2f ms\n", ms, floor);
      }
      screen.wait_quiet(150);
    }
  }
  std::printf("press_samples %zu\n", bare_ms.size());
  std::printf("bare_press_ms %.3f\n", median(bare_ms));
  std::printf("colour_press_ms %.3f\n", median(colour_ms));
  std::printf("odd_press_ms %.3f\n", median(odd_ms));
  std::printf("colour_press_ratio %.4f\n", median(colour_ratio));
  std::printf("odd_press_ratio %.4f\n", median(odd_ratio));
  return 0;
}

// ---- memory --------------------------------------------------------------------------------

// One whole game of `family` from the start screen: `rights` right answers between misses,
// the third miss ends it; then the way back from the result screen.
void play_game(Game& g, int family, const std::vector<int>& rights) {
  int level = 1;
  auto [ms, odd] = g.press_for_grid(family_button[family], family, level);
  for (std::size_t round = 0; round < rights.size(); ++round) {
    for (int k = 0; k < rights[round]; ++k) {
      g.screen.wait_quiet(100);
      const game::Rect square = squares_of_level(level)[odd];
      ++level;
      std::tie(ms, odd) = g.press_for_grid(g.centre_of(square), family, level);
    }
    g.screen.wait_quiet(100);
    const bool last = round + 1 == rights.size();
    g.miss(level, odd);
    if (last) break;
    // The box closed: the next level's grid.
    ++level;
    const std::vector<game::Rect> squares = squares_of_level(level);
    const double deadline = now_ms() + 5000;
    std::optional<int> shown;
    while (!shown && g.screen.next_damage(deadline)) {
      shown = odd_square(g.screen.read(g.window, squares), family, level);
    }
    if (!shown) fail("no grid after a miss");
    odd = *shown;
  }
  // The result screen, then back to the start screen.
  g.screen.wait_quiet(200);
  g.screen.move(g.left + again_label.x, g.top + again_label.y);
  g.screen.press();
  g.screen.release();
  g.screen.wait_quiet(200);
}

int run_memory(const std::string& game_path, int sessions) {
  Screen screen;
  std::vector<double> start_kb, session_kb, ratio;
  for (int i = 0; i < sessions; ++i) {
    long start = 0;
    {
      Game g(screen, game_path);
      screen.wait_quiet(1000, 3000);
      start = g.child.stop();
    }
    long session = 0;
    {
      Game g(screen, game_path);
      play_game(g, game::yellow, {49, 0, 0});  // to level 50, then three misses
      play_game(g, game::magenta, {4, 4, 4});
      play_game(g, game::cyan, {9, 0, 0});
      session = g.child.stop();
    }
    start_kb.push_back(static_cast<double>(start));
    session_kb.push_back(static_cast<double>(session));
    ratio.push_back(static_cast<double>(session) / static_cast<double>(start));
    std::fprintf(stderr, "peak RSS: start screen %ld kB, session %ld kB\n", start, session);
  }
  std::printf("sessions %d\n", sessions);
  std::printf("start_screen_rss_kb %.0f\n", median(start_kb));
  std::printf("session_rss_kb %.0f\n", median(session_kb));
  std::printf("session_rss_ratio %.4f\n", median(ratio));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "press" && argc == 5) return run_press(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "memory" && argc == 4) return run_memory(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr,
               "usage: %s press GAME PRESS_WINDOW LAUNCHES\n"
               "       %s memory GAME SESSIONS\n",
               argv[0], argv[0]);
  return 2;
}
