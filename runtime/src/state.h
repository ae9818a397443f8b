#pragma once
// The run time's own state: windows, their controls, timers, open message boxes. Everything is
// owned here and touched only on the program thread. Controls are held by id in per-window maps
// and looked up again after every handler call: a handler may destroy anything, its own control
// and window included, so no reference into these maps survives a call into the game.
#include <cairo.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/random.h"
#include "kit/kit.h"
#include "runtime/backend.h"
#include "runtime/types.h"
#include "runtime/window_def.h"

namespace rt::detail {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct RegionDeleter {
  void operator()(cairo_region_t* r) const { cairo_region_destroy(r); }
};
using RegionPtr = std::unique_ptr<cairo_region_t, RegionDeleter>;

struct Control {
  int id = 0;
  // Points into the game's window definition, which outlives the window (built-in data).
  // A copy points at its source's definition: that is where it takes its look and handler from.
  const ControlDef* def = nullptr;
  bool is_copy = false;
  Kind kind = Kind::timer;
  Rect rect{};
  bool visible = false;
  bool disabled = false;
  std::string tag;
  std::string caption;           // label_ex
  Bytes picture{};               // picture_ex, picture_box
  std::optional<Colour> colour;  // drawing_board: none until written
  int period = 0;                // timer
  bool running = false;          // timer
  std::int64_t deadline = 0;     // timer, when running
  std::uint64_t armed = 0;       // timer: arming order, breaks ties between equal deadlines
};

enum class Layer { none, child, kit, frame };
Layer layer_of(Kind kind);

struct Window {
  int id = 0;
  const WindowDef* def = nullptr;  // null for a message box
  Rect rect{};                     // on the screen; its size is the client size
  std::map<int, Control> controls;
  // Stacking from the top down. Real child windows lie above everything the kit draws; frames
  // are kept apart since they always lie at the bottom.
  std::vector<int> children;
  std::vector<int> kit_controls;
  std::vector<int> frames;
  std::vector<int> timers;  // in creation order
  int next_control_id = 1;

  SurfacePtr surface;
  RegionPtr dirty;
  bool present_all = false;
  // What the kit draws under the child windows (the frame and the kit's controls), kept apart
  // once a child window has changed on its own, so that what a moving child window uncovers is
  // copied back rather than drawn again. Made then; its dirty part always lies within `dirty`.
  SurfacePtr backdrop;
  RegionPtr backdrop_dirty;
  bool children_changed = false;

  std::string tag;
  Bytes pointer{};  // the window's pointer file; empty: none
  bool game_cursor = false;
  CursorShape cursor = CursorShape::arrow;
  std::optional<int> mouse_x, mouse_y;  // last known pointer place over the window
  // Controls changed under the pointer: its shape is looked up again once, before the loop
  // waits, not after each of a level start's hundreds of changes.
  bool cursor_stale = false;

  // The frame's caption buttons: the one under the pointer and the one held down.
  std::optional<kit::CaptionButton> hot_button;
  std::optional<kit::CaptionButton> pressed_button;
  bool maximized = false;

  // Message boxes: the text and the state of the one button.
  bool is_box = false;
  std::string box_title;
  std::string box_text;
  bool box_button_hot = false;
  bool box_button_pressed = false;
};

// The back end's clock, 0 without one: the random generator's seed source.
std::int64_t backend_clock();

struct Runtime {
  std::unique_ptr<Backend> backend;
  bool started = false;
  std::map<int, Window> windows;
  int next_window_id = 1;
  std::vector<int> boxes;  // open message boxes, innermost last
  std::vector<Handler> exit_routines;
  game::EngineRandom random{&backend_clock};
  ControlRef event_control{};
  std::uint64_t next_arming = 1;
  bool quitting = false;
  bool display_lost = false;
  bool window_lost = false;  // a main window was destroyed by another program
  std::deque<std::function<void()>> ui_calls;
  // Something was painted since the loop last gave back idle memory.
  bool painted = false;
};

Runtime& state();

Window* find_window(int id);
Control* find_control(ControlRef ref);

// Debug builds say on stderr why a call did nothing; release builds stay silent.
void report(std::string_view what, ControlRef ref, std::optional<int> property = std::nullopt);

// Calls a handler of the game with `sender` as the event's control.
void call_handler(Handler handler, ControlRef sender);

// The innermost open message box, or 0.
int innermost_box();

// Painting (paint.cpp).
void make_surface(Window& w);
void invalidate(Window& w, const Rect& r);
void invalidate_all(Window& w);
void invalidate_control(Window& w, const Control& c);
// Whether anything was presented.
bool paint_dirty_windows();
// Makes, while the program is idle, the image of the kit's layer that a window needs once its
// child windows move (see render_dirty), so that the first level start need not paint it all.
void prepare_backdrops();
// Gives back the copies of EX pictures that no window shows any more (a hidden result panel
// alone holds most of a megabyte); they are made again when shown. For when the program idles.
void forget_hidden_pictures();
// Repaints what is dirty into the window's image, without presenting it; false when nothing
// was dirty.
bool render_dirty(Window& w);
// Repaints what is dirty and presents it (everything, after an expose).
bool paint_window(Window& w);
// Starts making, on worker threads, the pictures and text a window of `def` shows when it opens.
void prepare_first_paint(const WindowDef& def, Size size);
// Starts laying out, on the fonts' thread, the captions the window's shown labels have now.
void prepare_labels(const Window& w);

// Timers (timers.cpp).
void set_period(Control& timer, int period);
std::int64_t next_deadline();
void fire_due_timers(std::int64_t now);

// Input (input.cpp).
void handle_input(const Event& event);
HitZone zone_at(int window, int x, int y);
void reset_pointer_state(Window& w);
void update_cursor(Window& w);

// Windows and the loop (loop.cpp).
void close_window(int id);
void close_everything();
void run_loop(const std::function<bool()>& done);
Rect centred_on_screen(Size size);

}  // namespace rt::detail
