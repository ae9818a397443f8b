#pragma once
// SDL's X connection, where the back end needs more than SDL offers: surviving its loss, and
// waiting for input without SDL's own wait. Kept apart from the back end so Xlib's macros
// stay out of it.
#include <SDL_keycode.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "runtime/types.h"

struct SDL_Window;
struct SDL_SysWMmsg;
struct _XDisplay;

namespace rt::sdl {

// Ends the process (one line to stderr, status 1) once armed for a while: a POSIX timer on the
// monotonic clock whose signal handler calls _exit.
class Watchdog {
 public:
  Watchdog();
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  void arm(int seconds);
  void disarm();

 private:
  timer_t timer_{};
  bool made_ = false;
};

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
  // connection never leaves. So does a wait that has lasted 10 s: the event may never come
  // (a window destroyed by another client before it was mapped, a window manager that does
  // not map it), and nothing else ends that loop.
  class NoReturn {
   public:
    explicit NoReturn(XConnection& x);
    ~NoReturn();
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
  std::optional<Watchdog> watchdog_;  // made for the first NoReturn
  std::uint32_t wake_type_ = 0;
  std::atomic<bool> lost_{false};
};

// Clips `window` to `shape` (window coordinates, in bands from the top down) through the X
// Shape extension. Where SDL does not drive X11 or the server lacks the extension, the window
// stays a rectangle. SDL's own shaped windows cannot be resized.
void set_window_shape(SDL_Window* window, std::span<const Rect> shape);

// From now on X errors are reported (those about windows that are gone, dropped) instead of
// ending the process. Called before SDL starts: SDL's own handler hands every error on to the
// one it found, and puts that one back when it quits, while errors may still come in.
void report_x_errors();

// Gives Xlib's own input method an empty table of compose sequences, by setting XCOMPOSEFILE
// for the rest of the process; to be called before SDL starts, and before other threads run.
// SDL opens that input method as it starts, and Xlib then reads the locale's table: half a
// megabyte parsed a character at a time, most of SDL's start-up, and slower still when other
// threads run (every character then takes a lock). The program takes no text, so composing
// means nothing to it; keys still arrive as they are.
void skip_compose_table();

// What X says happened to a window: seen in the X event of an SDL_SYSWMEVENT.
struct WindowNews {
  enum class Kind { none, destroyed, unmapped, mapped };
  Kind kind = Kind::none;
  unsigned long window = 0;  // the X window
};
WindowNews window_news(const SDL_SysWMmsg& message);

// SDL's X display and window behind `window`; a null display when SDL does not drive X11.
struct XHandles {
  _XDisplay* display = nullptr;
  unsigned long window = 0;
};
XHandles x_handles(SDL_Window* window);

// Maps `window` again and raises it. Unlike SDL_ShowWindow it does not wait for the map to be
// done, which never comes when another client destroys the window meanwhile; SDL learns of
// the map from the event.
void map_again(SDL_Window* window);

// Unmaps `window` for good (withdrawn, for a window manager) and waits one round trip, so
// that the unmap, or the window's destruction by someone else, is among the events read.
void withdraw(SDL_Window* window);

// Queues for SDL the unmap of `window` that X did not report (it may not report it of a
// window that is gone), so that SDL no longer thinks it shown.
void queue_unmapped(SDL_Window* window);

// True when a window manager holds `window` iconified (ICCCM WM_STATE).
bool iconic(SDL_Window* window);

// Whether the key that types `key` is down now on the display of `window`, as the X server sees
// it (false when SDL does not drive X11, or for a key it has no key code for).
bool key_down(SDL_Window* window, SDL_Keycode key);

// True when a window manager runs on the display of `window` (or SDL does not drive X11):
// then it, not we, hands the keyboard to new windows.
bool window_manager_running(SDL_Window* window);

}  // namespace rt::sdl
