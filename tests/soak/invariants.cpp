/*
 * Checks a running game's window, its controls and the shared ui::game_state against one another,
 * and returns the text of the first broken invariant or an empty string. check_game sorts the main
 * window's controls into the definition's named controls and the copies that form the grid. It
 * then works out which of three screens the visible controls form, and passes the window, the
 * state and that screen to the grid, heart, runner, box and text checks in turn. One Checker is
 * threaded through all of them, so only the first failure is kept. check_finished applies once the
 * program has returned.
 */
#include "invariants.h"

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/pictures.h"
#include "assets/texts.h"
#include "game/rules.h"
#include "runtime/inspect.h"
#include "runtime/runtime.h"
#include "ui/game.h"

namespace soak {
namespace {

// Controls the window definition has; with most_squares it bounds the control count that
// check_game accepts, 21 + 90 = 111.
constexpr int defined_controls = 21;
// Upper end of the 6..90 range of cell_count that check_grid enforces.
constexpr int most_squares = 90;
// Name every grid square copy must carry; the template control itself must stay hidden.
constexpr std::string_view square_template = "画板1";
constexpr std::array<std::string_view, 4> colour_buttons{"图片框EX颜色1", "图片框EX颜色2",
                                                         "图片框EX颜色3", "图片框EX颜色4"};
constexpr std::array<std::string_view, 3> hearts{"图片框EX红心1", "图片框EX红心2", "图片框EX红心3"};
// The two places the runner may rest while neither of its timers runs; they differ only in left.
constexpr rt::Rect runner_rest{-85, 408, 80, 88};
constexpr rt::Rect runner_defined{-109, 408, 80, 88};

// Lets Checker::expect print rectangles in its messages as (left, top, width, height).
std::ostream& operator<<(std::ostream& out, const rt::Rect& r) {
  return out << '(' << r.left << ", " << r.top << ", " << r.width << ", " << r.height << ')';
}

// Collects the first broken invariant; later checks are skipped once one has failed.
class Checker {
 public:
  bool ok() const { return what_.empty(); }
  std::string what() const { return what_; }
  template <typename... Parts>
  bool expect(bool holds, const Parts&... parts) {
    // Returns holds so callers can branch on it; a failure after the first returns false without
    // replacing the stored message.
    if (holds || !ok()) return holds;
    std::ostringstream out;
    (out << ... << parts);
    what_ = out.str();
    return false;
  }

 private:
  std::string what_;
};

rt::Rect rect_of(rt::ControlRef c) {
  return {rt::read_int(c, rt::prop::left), rt::read_int(c, rt::prop::top),
          rt::read_int(c, rt::prop::width), rt::read_int(c, rt::prop::height)};
}

// Returns the address of the picture bytes the control holds, or null when the property holds no
// byte buffer; check_hearts compares these addresses, not contents, with the asset buffers.
const std::uint8_t* picture_data(rt::ControlRef c) {
  const rt::Value v = rt::read_property(c, rt::prop::picture_ex_picture);
  const rt::Bytes* bytes = std::get_if<rt::Bytes>(&v);
  return bytes ? bytes->data() : nullptr;
}

// A control counts as alive while its tag property holds some value; an empty variant means it has
// gone.
bool alive(rt::ControlRef c) {
  return !std::holds_alternative<std::monostate>(rt::read_property(c, rt::prop::tag));
}

enum class Screen { start, playing, result };

// Snapshot of the main window's controls, taken once per check_game call; named uses a transparent
// comparator so lookups by string_view need no string copy.
struct Window {
  int id = 0;
  std::map<std::string, rt::inspect::ControlInfo, std::less<>> named;  // the definition's
  std::vector<rt::inspect::ControlInfo> squares;                       // copies of 画板1

  bool shown(std::string_view name) const {
    const auto it = named.find(name);
    return it != named.end() && it->second.visible;
  }
  // Looks the control up by name on each call instead of using the snapshot, so properties read
  // through it are current.
  rt::ControlRef ref(std::string_view name) const { return rt::find_control(id, name); }
};

// The screen the visible controls make, or nothing when they make none of the three.
std::optional<Screen> screen_of(const Window& w) {
  const bool buttons = std::all_of(colour_buttons.begin(), colour_buttons.end(),
                                   [&](std::string_view b) { return w.shown(b); });
  const bool no_buttons = std::none_of(colour_buttons.begin(), colour_buttons.end(),
                                       [&](std::string_view b) { return w.shown(b); });
  const bool quip = w.shown("标签EX1");
  const bool panel = w.shown("图片框EX1展示");
  const bool result = w.shown("标签EX2");
  const bool again = w.shown("标签EX3");
  // The start and playing screens show the same controls and differ only in whether any grid
  // square exists.
  if (buttons && quip && !panel && !result && !again) {
    return w.squares.empty() ? Screen::start : Screen::playing;
  }
  // The result screen needs every colour button hidden, not just some; a mix matches no screen.
  if (no_buttons && !quip && panel && result && again && w.squares.empty()) return Screen::result;
  return std::nullopt;
}

void check_hearts(Checker& check, const Window& w, int misses) {
  const std::uint8_t* full = assets::heart_full().data();
  const std::uint8_t* broken = assets::heart_broken().data();
  // Only the first two hearts ever break: one miss breaks heart 1, two or three misses break
  // hearts 1 and 2, and heart 3 shows full throughout, even at three misses.
  for (int k = 1; k <= 3; ++k) {
    const std::uint8_t* shows = picture_data(w.ref(hearts[k - 1]));
    const bool should_break = k < 3 && misses >= k;
    check.expect(shows == (should_break ? broken : full), "heart ", k, " shows the ",
                 shows == broken ? "broken"
                 : shows == full ? "full"
                                 : "wrong",
                 " picture with miss_count ", misses);
  }
}

// The live grid: one square per cell, numbered and coloured as the lists say, laid out row by
// row without overlaps.
void check_grid(Checker& check, const Window& w, const ui::GameState& s) {
  const int n = s.cell_count;
  // An out-of-range count stops the grid checks at once, because the lists below are indexed by
  // it.
  if (!check.expect(n >= 6 && n <= most_squares, "cell_count ", n, " outside 6..90")) return;
  check.expect(static_cast<int>(w.squares.size()) == n, w.squares.size(),
               " squares exist with cell_count ", n);
  check.expect(static_cast<int>(s.squares.size()) == n, "the square list holds ", s.squares.size(),
               " with cell_count ", n);
  check.expect(static_cast<int>(s.shuffled_colours.size()) == n, "shuffled_colours holds ",
               s.shuffled_colours.size(), " with cell_count ", n);
  check.expect(s.odd_index >= 1 && s.odd_index <= n, "odd_index ", s.odd_index, " outside 1..", n);
  // The indexing below relies on the sizes and odd_index just checked, so any failure so far ends
  // the grid checks here.
  if (!check.ok()) return;
  // When both colours are equal every square matches, so the odd square's colour is checked only
  // when they differ.
  if (s.odd_colour != s.main_colour) {
    check.expect(s.shuffled_colours[s.odd_index - 1] == s.odd_colour,
                 "square odd_index does not have the odd colour");
  }
  std::vector<rt::Rect> rects;
  for (int k = 1; k <= n && check.ok(); ++k) {
    const rt::ControlRef sq = s.squares[k - 1];
    check.expect(alive(sq), "square ", k, " of the list is gone");
    // Tags number the squares from 1 in list order: the third square must carry the tag 3.
    check.expect(rt::read_text(sq, rt::prop::tag) == std::to_string(k), "square ", k,
                 " has the tag '", rt::read_text(sq, rt::prop::tag), "'");
    check.expect(rt::read_int(sq, rt::prop::visible) == 1, "square ", k, " is hidden");
    check.expect(rt::read_int(sq, rt::prop::board_colour) == s.shuffled_colours[k - 1], "square ",
                 k, " is not coloured as the list says");
    rects.push_back(rect_of(sq));
  }
  // Squares run row by row, so with 3 columns index k has its right neighbour at k + 1 and the
  // square below at k + 3.
  const game::GridShape shape = game::grid_shape(n);
  for (int k = 0; k < n && check.ok(); ++k) {
    const rt::Rect& r = rects[k];
    check.expect(r.width >= 0 && r.height >= 0, "square ", k + 1, " is ", r);
    // A client area too small for the margins gives empty squares, which overlap nothing.
    if (r.empty()) continue;
    // k % columns + 1 < columns holds unless k ends a row: with 3 columns, k = 2 gives 3 < 3,
    // false, so a row's last square is not compared with the next row's first.
    if (k % shape.columns + 1 < shape.columns && k + 1 < n && !rects[k + 1].empty()) {
      check.expect(r.right() <= rects[k + 1].left, "square ", k + 1, ' ', r, " overlaps square ",
                   k + 2, ' ', rects[k + 1]);
    }
    if (k + shape.columns < n && !rects[k + shape.columns].empty()) {
      check.expect(r.bottom() <= rects[k + shape.columns].top, "square ", k + 1, ' ', r,
                   " overlaps the square below ", rects[k + shape.columns]);
    }
  }
}

// The runner keeps its shape, and its accumulators are 0 whenever their phase is not running.
void check_runner(Checker& check, const Window& w, const ui::GameState& s) {
  const rt::Rect r = rect_of(w.ref("图片框1跑男"));
  // Width stays a multiple of 10 and height is width + 8, as in the 80 x 88 resting rectangles;
  // width 0 must give height 8.
  check.expect(r.width >= 0 && r.width % 10 == 0 && r.height == r.width + 8, "the runner is ", r);
  const bool growing = rt::inspect::timer_running(w.ref("时钟2"));
  const bool exiting = rt::inspect::timer_running(w.ref("时钟3"));
  check.expect(growing || (s.runner_dx == 0 && s.runner_grow == 0),
               "the grow timer is stopped with runner_dx ", s.runner_dx, ", runner_grow ",
               s.runner_grow);
  check.expect(exiting || (s.runner_dx2 == 0 && s.runner_shrink == 0),
               "the exit timer is stopped with runner_dx2 ", s.runner_dx2, ", runner_shrink ",
               s.runner_shrink);
  // Growth goes in steps of 20 and stays below 120, so it is 0, 20, 40, 60, 80 or 100.
  check.expect(s.runner_grow >= 0 && s.runner_grow < 120 && s.runner_grow % 20 == 0,
               "runner_grow is ", s.runner_grow);
  check.expect(s.runner_shrink >= 0 && s.runner_shrink % 30 == 0, "runner_shrink is ",
               s.runner_shrink);
  if (!growing && !exiting) {
    check.expect(r == runner_rest || r == runner_defined, "the runner rests at ", r);
  }
}

void check_boxes(Checker& check, const ui::GameState& s, Screen screen) {
  const std::vector<rt::inspect::MessageBoxInfo> boxes = rt::inspect::message_boxes();
  // More than one open box stops the box checks.
  if (!check.expect(boxes.size() <= 1, boxes.size(), " message boxes are open")) return;
  if (boxes.empty()) {
    // With no box open, the result screen needs exactly 3 misses, the start screen 0, and a game
    // in play 0 to 2.
    const int misses_allowed_lo = screen == Screen::result ? 3 : 0;
    const int misses_allowed_hi = screen == Screen::result ? 3 : screen == Screen::start ? 0 : 2;
    check.expect(s.miss_count >= misses_allowed_lo && s.miss_count <= misses_allowed_hi,
                 "miss_count ", s.miss_count, " with no box open");
    return;
  }
  const rt::inspect::MessageBoxInfo& box = boxes.front();
  check.expect(screen == Screen::playing, "a box is open outside a game");
  // A third miss must show the out box, and one or two misses the miss box; an open box with 0
  // misses fails.
  if (s.miss_count == 3) {
    check.expect(box.title == assets::text::out_title && box.text == assets::text::out_message,
                 "the box of the third miss reads '", box.title, "' / '", box.text, "'");
  } else {
    check.expect(s.miss_count >= 1 && box.title == assets::text::miss_title &&
                     box.text == assets::text::miss_message,
                 "with miss_count ", s.miss_count, " the box reads '", box.title, "' / '", box.text,
                 "'");
  }
}

// The level the level label names, or -1 when it has not the form "第 n 关".
int labelled_level(const std::string& caption) {
  const std::string_view c = caption;
  const auto& prefix = assets::text::level_prefix;
  const auto& suffix = assets::text::level_suffix;
  // The caption must be longer than prefix plus suffix, which leaves at least one character
  // between them, so an empty number is rejected here.
  if (c.size() <= prefix.size() + suffix.size() || !c.starts_with(prefix) || !c.ends_with(suffix)) {
    return -1;
  }
  const std::string_view digits = c.substr(prefix.size(), c.size() - prefix.size() - suffix.size());
  // At most 9 digits keeps the value below 1,000,000,000, inside int, so std::stoi cannot throw
  // out_of_range.
  if (digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    return -1;
  }
  return std::stoi(std::string(digits));
}

void check_texts(Checker& check, const Window& w, const ui::GameState& s, Screen screen) {
  const std::string level_text = rt::read_text(w.ref("标签EX2关数"), rt::prop::label_caption);
  const std::string result_text = rt::read_text(w.ref("标签EX2"), rt::prop::label_caption);
  const int shown_level = labelled_level(level_text);
  // Every screen needs a readable level of at least 1, the result screen included.
  check.expect(shown_level >= 1, "the level label reads '", level_text, "'");
  switch (screen) {
    case Screen::start:
      check.expect(result_text.empty(), "the result label keeps '", result_text, "'");
      check.expect(shown_level == 1, "the start screen's level label reads '", level_text, "'");
      return;
    case Screen::playing:
      check.expect(result_text.empty(), "the result label keeps '", result_text, "'");
      check.expect(s.level >= 1 && shown_level == s.level, "level ", s.level,
                   " with the level label '", level_text, "'");
      return;
    case Screen::result: {
      // On the result screen the score is built from the level the label still shows, and the text
      // must be that score followed by one of the taunts.
      const std::string score = std::string(assets::text::score_prefix) +
                                std::to_string(shown_level) +
                                std::string(assets::text::score_suffix);
      const bool taunted = std::any_of(
          assets::text::taunts.begin(), assets::text::taunts.end(),
          [&](std::string_view taunt) { return result_text == score + std::string(taunt); });
      check.expect(taunted, "the score '", result_text, "' does not match the level label '",
                   level_text, "'");
      // The state's level is already back at 1 while the label keeps the level reached.
      check.expect(s.level == 1, "level ", s.level, " on the result screen");
      return;
    }
  }
}

}  // namespace

std::string check_game(const rt::HeadlessRun& run) {
  Checker check;
  // A returned program has no window left to check; check_finished covers that case.
  if (run.finished()) return {};
  Window w;
  w.id = run.main_window();
  if (!check.expect(w.id != 0, "no main window")) return check.what();
  for (rt::inspect::ControlInfo& info : rt::inspect::controls(w.id)) {
    // Copies made at run time are the grid squares; every other control belongs to the definition
    // and goes into named.
    if (info.is_copy) {
      check.expect(info.name == square_template, "a copy of ", info.name, " exists");
      check.expect(info.visible, "a hidden square exists");
      w.squares.push_back(std::move(info));
    } else {
      std::string name = info.name;
      w.named.emplace(std::move(name), std::move(info));
    }
  }
  const int count = rt::inspect::control_count(w.id);
  check.expect(count <= defined_controls + most_squares, count, " controls in the window");
  check.expect(!w.shown(square_template), "the square template is shown");
  check.expect(rt::inspect::timer_running(w.ref("时钟1")), "the quip timer has stopped");

  const ui::GameState& s = ui::game_state();
  const std::optional<Screen> screen = screen_of(w);
  // Every later check takes the screen, so without one they cannot run.
  if (!check.expect(screen.has_value(), "the window shows none of the three screens (",
                    w.squares.size(), " squares)")) {
    return check.what();
  }
  check.expect(s.miss_count >= 0 && s.miss_count <= 3, "miss_count ", s.miss_count);
  check.expect(s.board_cleared == 0 || s.board_cleared == 1, "board_cleared ", s.board_cleared);
  // The grid is checked only while the board is not cleared; a cleared board must have no squares
  // left.
  if (s.board_cleared == 0) {
    check_grid(check, w, s);
  } else {
    check.expect(w.squares.empty(), w.squares.size(), " squares exist with board_cleared 1");
  }
  // board_cleared 0 must coincide with the playing screen, and 1 with the start or result screen.
  check.expect((*screen == Screen::playing) == (s.board_cleared == 0), "board_cleared ",
               s.board_cleared, " on the ",
               *screen == Screen::playing ? "playing" : "start or result", " screen");
  check_hearts(check, w, s.miss_count);
  check_runner(check, w, s);
  check_boxes(check, s, *screen);
  check_texts(check, w, s, *screen);
  return check.what();
}

std::string check_finished(const rt::HeadlessRun& run) {
  Checker check;
  check.expect(run.finished(), "the program has not returned");
  check.expect(run.exit_code() == 0, "the program returned ", run.exit_code());
  const ui::GameState& s = ui::game_state();
  // Capacity, not size, is checked, so the lists must have given back their storage, not merely
  // been emptied.
  check.expect(s.squares.capacity() == 0 && s.colour_list.capacity() == 0 &&
                   s.shuffled_colours.capacity() == 0,
               "the game's lists were not released at the end");
  check.expect(rt::inspect::message_boxes().empty(), "a message box outlived the program");
  return check.what();
}

}  // namespace soak
