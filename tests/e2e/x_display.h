#pragma once
// The driver's own connection to the X server: it finds windows by their UTF-8 titles, reads
// the screen, reads the pointer image, and sends input through XTest as a user would.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "image.h"

struct _XDisplay;

namespace e2e {

using WindowId = unsigned long;

struct CursorImage {
  int width = 0;
  int height = 0;
  int hot_x = 0;
  int hot_y = 0;
  int opaque_pixels = 0;  // pixels with alpha above 0
};
std::string to_string(const CursorImage& c);

class XDisplay {
 public:
  // Connects to $DISPLAY. Throws std::runtime_error when it cannot.
  XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;
  ~XDisplay() = default;

  Rect screen() const;

  // Viewable windows whose _NET_WM_NAME is `title`, anywhere in the tree (a window manager
  // reparents top-level windows into its frames).
  std::vector<WindowId> find_windows(const std::string& title);
  // The window's place on the screen and its size, or nothing when it is gone or not viewable.
  std::optional<Rect> geometry(WindowId w);
  // The same for the top-level window that holds `w`: a window manager's frame, caption
  // included, or `w` itself.
  std::optional<Rect> frame_geometry(WindowId w);

  // The screen's pixels in `r` (clipped to the screen).
  Image grab(const Rect& r);
  // Paints the root window, the desktop behind every window, in `colour`.
  void paint_root(Rgb colour);
  // The pointer image the server shows now.
  CursorImage cursor();

  // Input, in screen coordinates. Each call reaches the server before it returns.
  void move_pointer(int x, int y);
  void button(bool down);
  void click(int x, int y);
  void key(unsigned long keysym);  // pressed and released
  // Presses or releases a key and leaves it so: held down, the server repeats it.
  void hold_key(unsigned long keysym, bool down);
  // The server's auto-repeat: on, its first repeat `delay` after the press, then every
  // `interval`.
  void auto_repeat(std::chrono::milliseconds delay, std::chrono::milliseconds interval);
  // Gives `w` the keyboard focus, as a window manager would.
  void focus(WindowId w);

  // What any other client may do to a window it did not make: destroy it, or unmap it.
  void destroy(WindowId w);
  void unmap(WindowId w);
  // Asks the window manager to iconify `w`, or to show and activate it, as a task bar does.
  void iconify(WindowId w);
  void activate(WindowId w);
  bool viewable(WindowId w);

  // Counts the _NET_WM_MOVERESIZE requests that clients send to the root window (a window's
  // request that the window manager run its move or size loop): the number since the last
  // call. The first call starts the count.
  int move_requests();

  // True while some client holds an active pointer grab (a window manager's move loop).
  bool pointer_grabbed();

  // True when a window manager holds the WM_S0 selection.
  bool window_manager_running();

 private:
  struct Closer {
    void operator()(_XDisplay* d) const;
  };
  std::unique_ptr<_XDisplay, Closer> connection_;
  _XDisplay* display_ = nullptr;  // connection_.get(), for Xlib's macros
  bool watching_root_ = false;
};

// Calls `done` until it returns true or `limit` has passed; true when it did.
template <class Done>
bool poll_until(std::chrono::milliseconds limit, Done&& done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
}

}  // namespace e2e
