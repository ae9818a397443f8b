#pragma once
// A seeded random player on the headless back end: presses anywhere (biased towards the
// squares, the colour buttons and the again label, so games reach high levels and end), lets
// virtual time pass, answers message boxes every possible way, resizes the window, and now and
// then closes it (the next run then starts). After every event the game's invariants are checked.
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>

#include "runtime/headless.h"
#include "runtime/types.h"

namespace soak {

struct Tally {
  std::int64_t events = 0;
  std::int64_t runs = 0;          // program starts
  std::int64_t level_starts = 0;  // new grids
  std::int64_t games_over = 0;
  std::int64_t boxes = 0;  // message boxes answered
  std::int64_t resizes = 0;
  int highest_level = 0;
};

class Player {
 public:
  // `trace` prints every event to stderr as it happens (for hangs).
  explicit Player(std::uint64_t seed, bool trace = false);
  ~Player();

  // Plays `events` events. False as soon as an invariant breaks; failure() then says which,
  // after which event, and what the last events were.
  bool play(std::int64_t events);
  // Plays games (no window closing, no resizing) until at least `levels` level starts have
  // happened in total, then ends the game in progress and goes back to the start screen.
  bool play_levels(std::int64_t levels);

  const Tally& tally() const { return tally_; }

  // What the headless back end still holds of the windows closed so far (it keeps each one and
  // its last frame until the run ends): memory of the test, not of the game.
  struct Held {
    std::int64_t blocks = 0;
    std::int64_t bytes = 0;
  };
  Held held_by_back_end() const;
  const std::string& failure() const { return failure_; }

 private:
  void start_run();
  void step();
  void step_in_box();
  bool settle();  // checks invariants and restarts a finished program; false on a failure
  void note(std::string what);
  bool fail(const std::string& what);

  // One level start through the player's usual means; false on a failure.
  bool play_one_level(bool with_runner);

  void press(int x, int y, std::string why);
  void press_square(bool odd, bool centred);
  void press_colour_button();
  void press_again();
  void press_anywhere();
  void press_caption_or_edge();
  void let_time_pass();
  void resize();
  void key_or_close();

  int random(int lo, int hi);
  bool chance(double p);

  bool trace_ = false;
  std::mt19937_64 rng_;
  std::unique_ptr<rt::HeadlessRun> run_;
  std::deque<std::string> recent_;
  std::string failure_;
  Tally tally_;
  rt::ControlRef last_first_square_{};  // tells a new grid from the one seen before
  bool on_result_screen_ = false;
  double skill_ = 0.9;  // chance that a square press aims at the odd square
};

}  // namespace soak
