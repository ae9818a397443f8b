/*
 * Drives a headless run of the game with random presses, drags, keys, resizes and time steps drawn
 * from a seeded generator, and checks every invariant after each one. play and play_levels
 * repeatedly call step or play_one_level and then settle. settle checks a finished program's end
 * state and restarts it, runs check_game, and updates the tally from the shared game state. Every
 * action goes through note, which keeps recent lines so that fail can report them with the event
 * and run counts. start_run resets the run, the skill level and the remembered first square
 * together.
 */
#include "player.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <utility>

#include "invariants.h"
#include "runtime/inspect.h"
#include "runtime/runtime.h"
#include "ui/game.h"

namespace soak {
namespace {

// How many noted lines recent_ keeps for a failure report; past this the oldest is dropped.
constexpr std::size_t remembered_events = 40;

// Where the definition puts the controls a player aims at, in client coordinates.
constexpr std::array<rt::Rect, 4> colour_buttons{
    rt::Rect{184, 224, 56, 56}, {261, 224, 56, 56}, {338, 224, 56, 56}, {416, 224, 56, 56}};
constexpr rt::Rect again_label{400, 536, 80, 32};

rt::Rect rect_of(rt::ControlRef c) {
  return {rt::read_int(c, rt::prop::left), rt::read_int(c, rt::prop::top),
          rt::read_int(c, rt::prop::width), rt::read_int(c, rt::prop::height)};
}

const char* key_name(rt::Key key) {
  switch (key) {
    case rt::Key::escape:
      return "Esc";
    case rt::Key::enter:
      return "Enter";
    case rt::Key::space:
      return "Space";
    case rt::Key::other:
      break;
  }
  return "another key";
}

}  // namespace

Player::Player(std::uint64_t seed, bool trace) : trace_(trace), rng_(seed) {}

Player::~Player() = default;

// Inclusive at both ends, so random(0, 3) yields one of four values.
int Player::random(int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

bool Player::chance(double p) {
  return std::bernoulli_distribution(p)(rng_);
}

// Each line is numbered by the event count at the time; tracing prints it at once, and only the
// latest 40 are kept for fail.
void Player::note(std::string what) {
  std::ostringstream line;
  line << '#' << tally_.events << ": " << what;
  if (trace_) std::fprintf(stderr, "%s\n", line.str().c_str());
  recent_.push_back(line.str());
  if (recent_.size() > remembered_events) recent_.pop_front();
}

// Always returns false, so callers can write return fail(...) to stop; the report lists the
// remembered events oldest first.
bool Player::fail(const std::string& what) {
  std::ostringstream out;
  out << "after event " << tally_.events << " (run " << tally_.runs << "): " << what
      << "\nthe last events:\n";
  for (const std::string& line : recent_) out << "  " << line << '\n';
  failure_ = out.str();
  return false;
}

void Player::start_run() {
  // The old run is destroyed before the new one is made, so two programs never exist at once.
  run_.reset();  // the previous program has ended; its thread is joined first
  rt::HeadlessOptions options;
  // The game seeds itself from the virtual clock: each run starts at a different time.
  options.start_ms = 1'000'000 + static_cast<std::int64_t>(rng_() % 1'000'000'000);
  run_ = std::make_unique<rt::HeadlessRun>(ui::program_main, options);
  ++tally_.runs;
  // Skill is the chance of aiming at the odd square during a game, chosen once per run from four
  // levels.
  skill_ = std::array{0.5, 0.9, 0.97, 0.995}[random(0, 3)];
  // Cleared so that the first grid of the new run counts as a level start.
  last_first_square_ = {};
  on_result_screen_ = false;
  note("program started at " + std::to_string(options.start_ms) + " ms");
}

bool Player::settle() {
  // A finished program is checked once for its end state and then replaced, so the checks below
  // always see a live run.
  if (run_->finished()) {
    if (const std::string broken = check_finished(*run_); !broken.empty()) return fail(broken);
    start_run();
  }
  if (const std::string broken = check_game(*run_); !broken.empty()) return fail(broken);

  const ui::GameState& s = ui::game_state();
  const rt::ControlRef first =
      s.board_cleared == 0 && !s.squares.empty() ? s.squares.front() : rt::ControlRef{};
  // A new level shows as a different first square, so each change to a non-empty grid counts once.
  if (first != rt::ControlRef{} && first != last_first_square_) ++tally_.level_starts;
  last_first_square_ = first;
  const bool result = s.miss_count == 3 && s.board_cleared == 1;
  // A game over is counted on the step where the result screen appears, not on every step it
  // stays.
  if (result && !on_result_screen_) ++tally_.games_over;
  on_result_screen_ = result;
  tally_.highest_level = std::max(tally_.highest_level, s.level);
  return true;
}

void Player::press(int x, int y, std::string why) {
  note("press " + why + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
  run_->press(x, y);
}

void Player::press_square(bool odd, bool centred) {
  const ui::GameState& s = ui::game_state();
  if (s.board_cleared != 0 || s.squares.empty()) {
    press_anywhere();
    return;
  }
  const int count = static_cast<int>(s.squares.size());
  const int k = odd ? s.odd_index : random(1, count);
  // The index is clamped into 1..count before use, while the note still reports the unclamped k.
  const rt::Rect r = rect_of(s.squares.at(std::clamp(k, 1, count) - 1));
  int x = r.left + r.width / 2;
  int y = r.top + r.height / 2;
  if (!centred) {
    // An off-centre press lands anywhere inside the square; a square of width or height 0 gives an
    // offset of 0 through the max.
    x = r.left + random(0, std::max(0, r.width - 1));
    y = r.top + random(0, std::max(0, r.height - 1));
  }
  press(x, y, (odd ? "the odd square " : "square ") + std::to_string(k));
}

void Player::press_colour_button() {
  const int b = random(0, 3);
  const rt::Rect& r = colour_buttons[b];
  press(r.left + random(0, r.width - 1), r.top + random(0, r.height - 1),
        "colour button " + std::to_string(b + 1));
}

void Player::press_again() {
  press(again_label.left + random(0, again_label.width - 1),
        again_label.top + random(0, again_label.height - 1), "the again label");
}

void Player::press_anywhere() {
  const rt::Rect w = run_->window_rect();
  // A few presses land just outside the window.
  press(random(-8, w.width + 8), random(-8, w.height + 8), "anywhere");
}

void Player::press_caption_or_edge() {
  const rt::Rect w = run_->window_rect();
  switch (random(0, 2)) {
    case 0:  // the caption buttons sit at the right end of the caption
      press(w.width - random(1, 130), random(0, 35), "the caption's right end");
      return;
    case 1:
      press(random(0, w.width), random(0, 35), "the caption");
      return;
    default: {
      // An edge press puts x within 6 pixels of the left or right side, or y within 6 of the top
      // or bottom; only one of them is used, and the other coordinate spans the window.
      const int x = chance(0.5) ? random(0, 6) : w.width - random(1, 6);
      const int y = chance(0.5) ? random(0, w.height) : w.height - random(1, 6);
      if (chance(0.5)) {
        press(x, random(0, w.height), "a side edge");
      } else {
        press(random(0, w.width), y, "a top or bottom edge");
      }
      return;
    }
  }
}

void Player::let_time_pass() {
  // Mostly short steps, so presses land in every phase of the runner; now and then long ones.
  const int ms = chance(0.5) ? random(0, 60) : chance(0.6) ? random(0, 400) : random(0, 6000);
  note("advance " + std::to_string(ms) + " ms");
  run_->advance(ms);
}

void Player::resize() {
  int w = 635, h = 650;
  // A quarter of resizes restore 635 x 650, a quarter give a window of at most 40 x 40, and half
  // give any size up to 2000 x 1500.
  switch (random(0, 3)) {
    case 0:  // back to the designed size, so games go on
      break;
    case 1:
      w = random(1, 40);
      h = random(1, 40);
      break;
    default:
      w = random(1, 2000);
      h = random(1, 1500);
      break;
  }
  note("resize to " + std::to_string(w) + "x" + std::to_string(h));
  run_->resize(w, h);
  ++tally_.resizes;
}

void Player::key_or_close() {
  // Out of 100 draws: 3 send a close request, 2 a quit message, 5 an Escape key, and the other 90
  // an Enter, Space or other key picked evenly.
  const int r = random(0, 99);
  if (r < 3) {
    note("close request");
    run_->request_close();
  } else if (r < 5) {
    note("quit");
    run_->send_quit();
  } else {
    const rt::Key key = std::array{rt::Key::escape, rt::Key::enter, rt::Key::space,
                                   rt::Key::other}[r < 10 ? 0 : random(1, 3)];
    note(std::string("key ") + key_name(key));
    run_->key(key);
  }
}

void Player::step_in_box() {
  // Acts on the most recently opened box; step calls this only while at least one box is open.
  const int box = rt::inspect::message_boxes().back().window;
  const int r = random(0, 99);
  // Out of 100 draws: 75 answer the box in one of five ways, 5 press inside it, 3 drag from its
  // lower middle, 5 press a grid square, 2 send Escape and 1 a close request to the main window, 1
  // resizes, and 8 let time pass.
  if (r < 75) {
    ++tally_.boxes;
    switch (random(0, 4)) {
      case 0:
        note("box: Enter");
        run_->answer_box(rt::Key::enter);
        return;
      case 1:
        note("box: Esc");
        run_->answer_box(rt::Key::escape);
        return;
      case 2:
        note("box: Space");
        run_->answer_box(rt::Key::space);
        return;
      case 3:
        note("box: its button");
        run_->click_box_button();
        return;
      default:
        note("box: close request");
        run_->close_box();
        return;
    }
  }
  if (r < 80) {
    const rt::Rect b = run_->window_rect(box);
    const int x = random(-4, b.width + 4), y = random(-4, b.height + 4);
    note("press in the box at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    run_->press(x, y, box);
  } else if (r < 83) {
    const rt::Rect b = run_->window_rect(box);
    note("box: button down, then up elsewhere");
    run_->mouse_down(b.width / 2, b.height - 20, box);
    run_->mouse_up(random(0, b.width), random(0, b.height), box);
  } else if (r < 88) {
    press_square(chance(0.5), true);  // the main window takes no press meanwhile
  } else if (r < 90) {
    note("key Esc to the main window");
    run_->key(rt::Key::escape);
  } else if (r < 91) {
    note("close request to the main window");
    run_->request_close();
  } else if (r < 92) {
    resize();
  } else {
    let_time_pass();
  }
}

void Player::step() {
  ++tally_.events;
  if (!rt::inspect::message_boxes().empty()) {
    step_in_box();
    return;
  }
  // Odd sizes do not last: in a tiny window nearly every press closes it.
  if (const rt::Rect w = run_->window_rect(); (w.width != 635 || w.height != 650) && chance(0.04)) {
    note("resize back to 635x650");
    run_->resize(635, 650);
    ++tally_.resizes;
    return;
  }
  const ui::GameState& s = ui::game_state();
  const bool playing = s.board_cleared == 0;
  const bool result = !playing && s.miss_count == 3;
  // In a game, 480 draws of 1000 press a square; on the start screen 400 press a colour button; on
  // the result screen 350 press the again label. The other shares apply on every screen, and the
  // last 128 press a square again.
  const int r = random(0, 999);
  if (playing && r < 480) {
    press_square(chance(skill_), chance(0.9));
  } else if (!playing && !result && r < 400) {
    press_colour_button();
  } else if (result && r < 350) {
    press_again();
  } else if (r < 500) {
    // Colour buttons during a game are rare, so games reach high levels.
    if (chance(playing ? 0.1 : 0.5)) {
      press_colour_button();
    } else {
      press_anywhere();
    }
  } else if (r < 793) {
    let_time_pass();
  } else if (r < 800) {
    resize();
  } else if (r < 805) {
    press_caption_or_edge();
  } else if (r < 850) {
    const rt::Rect w = run_->window_rect();
    const int x = random(0, w.width), y = random(0, w.height);
    note("move to (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    run_->mouse_move(x, y);
  } else if (r < 870) {
    // A press dragged elsewhere before the button goes up (caption buttons act on release).
    const rt::Rect w = run_->window_rect();
    const int x = w.width - random(1, 130), y = random(0, 35);
    // Mostly dragged off: a release where it went down may close the window.
    const bool stays = chance(0.1);
    const int x2 = stays ? x : random(0, w.width), y2 = stays ? y : random(0, w.height);
    note("drag (" + std::to_string(x) + ", " + std::to_string(y) + ") to (" + std::to_string(x2) +
         ", " + std::to_string(y2) + ")");
    run_->mouse_down(x, y);
    run_->mouse_move(x2, y2);
    run_->mouse_up(x2, y2);
  } else if (r < 872) {
    key_or_close();
  } else {
    press_square(chance(skill_), chance(0.9));
  }
}

// Adds up the blocks and bytes held for every window except the main one, counting each frame's
// pixel capacity at 4 bytes a pixel.
Player::Held Player::held_by_back_end() const {
  Held held;
  if (!run_) return held;
  // Window ids count up from 1 and the back end forgets none of them while the run lasts.
  for (int id = 1; run_->window_rect(id) != rt::Rect{}; ++id) {
    if (id == run_->main_window()) continue;
    const rt::Image frame = run_->frame(id);
    held.blocks += frame.pixels.empty() ? 1 : 2;  // the map's node, the pixels
    held.bytes += static_cast<std::int64_t>(frame.pixels.capacity() * sizeof(std::uint32_t));
  }
  return held;
}

// Returns false at the first broken invariant, after fail has stored the report; the state is also
// checked once before the first step.
bool Player::play(std::int64_t events) {
  if (!run_) start_run();
  if (!settle()) return false;
  for (std::int64_t i = 0; i < events; ++i) {
    step();
    if (!settle()) return false;
  }
  return true;
}

// Takes one action that suits the current screen, then advances 400 ms when asked so the runner
// can play out, and settles.
bool Player::play_one_level(bool with_runner) {
  const ui::GameState& s = ui::game_state();
  if (!rt::inspect::message_boxes().empty()) {
    run_->answer_box(rt::Key::enter);
    ++tally_.boxes;
  } else if (s.board_cleared == 0) {
    // Mostly right answers; the misses end games now and then.
    press_square(chance(0.995), true);
  } else if (s.miss_count == 3) {
    press_again();
  } else {
    press_colour_button();
  }
  ++tally_.events;
  if (with_runner) run_->advance(400);
  return settle();
}

bool Player::play_levels(std::int64_t levels) {
  if (!run_) start_run();
  if (!settle()) return false;
  while (tally_.level_starts < levels) {
    // Every 16th level start, counting from 0, runs with the runner; the others go on without
    // waiting.
    if (!play_one_level(tally_.level_starts % 16 == 0)) return false;
  }
  // End the game in progress and go back to the start screen, so every measurement is taken
  // in the same place.
  while (ui::game_state().board_cleared == 0 || !rt::inspect::message_boxes().empty()) {
    if (rt::inspect::message_boxes().empty()) {
      // A random square, mostly a wrong answer, so misses end the game; boxes are answered with
      // Enter until no grid is left.
      press_square(false, true);
    } else {
      run_->answer_box(rt::Key::enter);
    }
    ++tally_.events;
    if (!settle()) return false;
  }
  // From the result screen the again label leads back to the start screen; 6000 ms then pass
  // before the final check.
  if (ui::game_state().miss_count == 3) press_again();
  run_->advance(6000);
  return settle();
}

}  // namespace soak
