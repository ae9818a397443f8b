#pragma once
// What the run time needs of a window system: top-level windows, presenting pixels, cursors,
// a monotonic clock and a blocking wait for the next event. Kept small on purpose.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/types.h"

namespace rt {

enum class Key { escape, enter, space, other };

enum class CursorShape {
  game,  // the pointer given by define_game_cursor
  arrow,
  size_we,
  size_ns,
  size_nwse,
  size_nesw,
};

// Where a point of a window lies for the window manager: a drag from a zone other than normal
// moves or sizes the window in the window manager's own loops (see the SDL back end).
enum class HitZone { normal, caption, left, right, top, bottom, top_left, top_right, bottom_left, bottom_right };

struct Event {
  enum class Type {
    mouse_down,     // x, y, button (1 = left)
    mouse_up,       // x, y, button
    mouse_move,     // x, y
    mouse_leave,    //
    key_down,       // key, repeat
    close_request,  // the window manager (or Alt+F4) asks to close `window`
    resized,        // width, height
    exposed,        // the whole window must be presented again
    quit,           // SIGINT / SIGTERM: end the program cleanly
    display_lost,   // the connection to the display has gone
    window_gone,    // another program destroyed `window`; it shows nothing any more
    wake,           // nothing but a reason to look at the run time's own queue
  };
  Type type = Type::wake;
  int window = 0;
  int x = 0, y = 0;
  int button = 0;
  Key key = Key::other;
  bool repeat = false;  // key_down: the key was already down (auto-repeat)
  int width = 0, height = 0;
};

// Premultiplied ARGB32 pixels (Cairo's image format), stride in bytes.
struct PixelView {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

struct WindowSpec {
  std::string title;  // UTF-8
  Rect rect{};        // on the screen
  bool resizable = true;
  bool dialog = false;  // a message box: transient, not resizable
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual Size screen_size() = 0;
  // Milliseconds of a monotonic clock. The timers run on it and the random generator is seeded
  // from it: a real back end counts from the system's start, so two launches get other seeds.
  virtual std::int64_t now_ms() = 0;

  // Creates a hidden top-level window. False when that is impossible.
  virtual bool open_window(int id, const WindowSpec& spec) = 0;
  virtual void show_window(int id) = 0;
  virtual void close_window(int id) = 0;
  virtual Size window_size(int id) = 0;
  // Clips the window to `shape`: rectangles in window coordinates, in bands from the top down.
  // The run time gives it anew whenever the window's size changes. A window system that
  // cannot shape windows leaves the window a rectangle.
  virtual void set_shape(int id, std::span<const Rect> shape) = 0;
  // The window's own pixels, when the run time may draw the window's image straight into
  // them: premultiplied ARGB32 words, `size` of them, valid until the window's size changes or
  // this is asked again. Null when the back end has none to lend.
  virtual std::uint8_t* lend_pixels(int id, Size size, int* stride) = 0;
  // Copies `dirty` of `pixels` (the whole window's image) to the screen; for lent pixels, shows
  // them.
  virtual void present(int id, const PixelView& pixels, const Rect& dirty) = 0;

  virtual void define_game_cursor(const PixelView& image, int hot_x, int hot_y) = 0;
  virtual void set_cursor(int id, CursorShape shape) = 0;
  // The back end asks `zone(x, y)` where a press should move or size the window.
  virtual void set_hit_test(int id, HitZone (*zone)(int window, int x, int y)) = 0;

  virtual void minimize(int id) = 0;
  virtual void maximize(int id) = 0;
  virtual void restore(int id) = 0;
  virtual bool maximized(int id) = 0;

  // Blocks until an event arrives or the clock reaches `deadline_ms` (-1: no deadline).
  // Returns nullopt on the deadline.
  virtual std::optional<Event> wait_event(std::int64_t deadline_ms) = 0;
};

}  // namespace rt
