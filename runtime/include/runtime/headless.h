#pragma once
// A program run against the headless back end, in lock step with a test: virtual time,
// scripted input, frames rendered to images. The program runs on its own thread; every call
// below returns only once the program is waiting again with nothing left to do at the current
// virtual time, so a test reads state as a straight sequence of steps.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/backend.h"
#include "runtime/image.h"

namespace rt {

struct HeadlessOptions {
  Size screen{1920, 1080};
  std::int64_t start_ms = 1'000'000;  // the virtual clock at start (seeds repeat exactly)
};

class HeadlessRun {
 public:
  // Starts `main_routine` through run_program on the headless back end and waits until it is idle.
  explicit HeadlessRun(int (*main_routine)(), HeadlessOptions options = {});
  // Ends the program as a quit would (when it still runs), then joins the program's thread.
  ~HeadlessRun();
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

  // The first window the program opened (0 before any).
  int main_window() const;
  std::int64_t now() const;

  // Input at window coordinates; `window` 0 means the main window.
  void press(int x, int y, int window = 0);  // left down, then left up at the same point
  void mouse_down(int x, int y, int window = 0);
  void mouse_up(int x, int y, int window = 0);
  void mouse_move(int x, int y, int window = 0);
  void key(Key key, int window = 0);
  void key_repeat(Key key, int window = 0);  // an auto-repeat of a key that is held down
  void request_close(int window = 0);
  void resize(int width, int height, int window = 0);
  void expose(int window = 0);  // the window must be presented again
  void send_quit();     // as SIGTERM would
  void lose_display();  // as a display server that went away would
  // Another program destroys `window`: it is gone at once, and the program hears of it.
  void destroy_from_outside(int window = 0);
  // Virtual time passes; timers fire at exactly their deadlines, in deadline order.
  void advance(std::int64_t ms);
  // Runs `fn` on the program's thread, as a handler would run.
  void run_on_ui(const std::function<void()>& fn);

  // Closes the innermost open message box by pressing `key` in it (enter, escape or space),
  // by its close request, or by clicking its button. Each throws std::logic_error when no
  // message box is open.
  void answer_box(Key key);
  void close_box();
  void click_box_button();

  // The last frame presented to a window (its whole image).
  Image frame(int window = 0) const;
  Rect window_rect(int window = 0) const;  // on the screen
  bool window_shown(int window = 0) const;
  CursorShape cursor(int window = 0) const;
  int presents() const;  // number of present calls so far
  Rect last_present(int window = 0) const;  // the part that the last present call copied
  // The shape the run time last gave the window; empty when it gave none (a plain rectangle).
  std::vector<Rect> shape(int window = 0) const;

  bool finished() const;  // the program has returned
  int exit_code() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace rt
