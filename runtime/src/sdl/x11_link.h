#pragma once
// SDL's X connection, where the back end needs more than SDL offers: surviving its loss, and
// waiting for input without SDL's own wait. Kept apart from the back end so Xlib's macros
// stay out of it.
#include <SDL_keycode.h>
#include <signal.h>

#include <atomic>
#include <cstdint>

struct SDL_Window;
struct _XDisplay;

namespace rt::sdl {

// Xlib's default reaction to a lost display is exit() from inside whatever call noticed it.
// Where SDL can go on from there, we turn it into an event instead.
class XConnection {
 public:
  XConnection() = default;
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  // Takes the X connection through which `window` was made: once it breaks, an SDL event of
  // type `wake_type` is pushed and lost() turns true. Does nothing when SDL does not drive
  // X11, or when already attached. Must outlive SDL's video subsystem.
  void attach(SDL_Window* window, std::uint32_t wake_type);

  bool attached() const { return display_ != nullptr; }
  bool lost() const { return lost_.load(std::memory_order_relaxed); }

  // Flushes what SDL has queued for the server, then blocks until the server sends something
  // (or the connection breaks), `timeout_ms` passes (-1: no limit) or a signal arrives, with
  // the signal mask `wait_mask` (as ppoll). Needs attached().
  //
  // Not SDL_WaitEvent: while SDL waits it keeps a second connection for waking itself, which
  // a lost display makes exit() the process as soon as anything (our wake event) is queued.
  void wait_input(int timeout_ms, const sigset_t& wait_mask);

  // While one lives, losing the display ends the process at once (one line to stderr, status
  // 1): the SDL calls it covers wait for a particular X event in a loop that a broken
  // connection never leaves.
  class NoReturn {
   public:
    explicit NoReturn(XConnection& x) : x_(x) { ++x_.no_return_; }
    ~NoReturn() { --x_.no_return_; }
    NoReturn(const NoReturn&) = delete;
    NoReturn& operator=(const NoReturn&) = delete;

   private:
    XConnection& x_;
  };

  // Xlib's exit handler for the broken connection.
  static void on_exit(_XDisplay* display, void* self);

 private:
  _XDisplay* display_ = nullptr;  // SDL's; SDL closes it
  int no_return_ = 0;
  std::uint32_t wake_type_ = 0;
  std::atomic<bool> lost_{false};
};

// Whether the key that types `key` is down now on the display of `window`, as the X server sees
// it (false when SDL does not drive X11, or for a key it has no key code for).
bool key_down(SDL_Window* window, SDL_Keycode key);

// True when a window manager runs on the display of `window` (or SDL does not drive X11):
// then it, not we, hands the keyboard to new windows.
bool window_manager_running(SDL_Window* window);

}  // namespace rt::sdl
