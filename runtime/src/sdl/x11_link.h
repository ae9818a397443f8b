#pragma once
// Watching SDL's X connection. Xlib's default reaction to a lost display is exit() from inside
// whatever call noticed it; where SDL can go on from there we turn it into an event instead.
// Kept apart from the back end so Xlib's macros stay out of it.
#include <atomic>
#include <cstdint>

struct SDL_Window;

namespace rt::sdl {

class DisplayWatch {
 public:
  DisplayWatch() = default;
  ~DisplayWatch();
  DisplayWatch(const DisplayWatch&) = delete;
  DisplayWatch& operator=(const DisplayWatch&) = delete;

  // Watches the X connection through which `window` was made: once it breaks, an SDL event
  // of type `wake_type` is pushed (so a blocked SDL_WaitEvent returns) and lost() turns true. Does
  // nothing when SDL does not drive X11, or when already watching. Must outlive SDL's video
  // subsystem.
  void attach(SDL_Window* window, std::uint32_t wake_type);

  bool lost() const { return lost_.load(std::memory_order_relaxed); }

  // While one lives, losing the display ends the process at once (one line to stderr, status
  // 1): the SDL calls it covers wait for a particular X event in a loop that a broken
  // connection never leaves.
  class NoReturn {
   public:
    explicit NoReturn(DisplayWatch& watch) : watch_(watch) { ++watch_.no_return_; }
    ~NoReturn() { --watch_.no_return_; }
    NoReturn(const NoReturn&) = delete;
    NoReturn& operator=(const NoReturn&) = delete;

   private:
    DisplayWatch& watch_;
  };

  // Xlib's exit handler for a broken connection (its Display passed as void*).
  static void on_exit(void* display, void* self);

 private:

  int no_return_ = 0;
  bool attached_ = false;
  std::uint32_t wake_type_ = 0;
  std::atomic<bool> lost_{false};
};

// True when a window manager runs on the display of `window` (or SDL does not drive X11):
// then it, not we, hands the keyboard to new windows.
bool window_manager_running(SDL_Window* window);

}  // namespace rt::sdl
