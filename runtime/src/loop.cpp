// Windows, the message loop and its nested modal loops (message boxes).
#include <algorithm>
#include <cstdio>
#include <utility>

#include "runtime/runtime.h"
#include "state.h"
#include "ui_calls.h"

namespace rt {
namespace detail {
namespace {

// A window's image has one 32-bit word per pixel: sizes beyond any real screen are capped so
// that a wild resize cannot take gigabytes.
Size window_size(int width, int height) {
  return {std::clamp(width, 1, kit::max_image_side), std::clamp(height, 1, kit::max_image_side)};
}

std::string_view window_title(const WindowDef& def) {
  for (const ControlDef& c : def.controls) {
    if (c.kind == Kind::frame_ex && !c.caption.empty()) return c.caption;
  }
  return def.name;
}

// A window with the kit's frame takes the frame's outline as its shape.
void reshape(const Window& w) {
  if (w.frames.empty()) return;
  state().backend->set_shape(w.id, kit::frame_shape({w.rect.width, w.rect.height}));
}

void run_ui_calls() {
  Runtime& s = state();
  while (!s.ui_calls.empty()) {
    std::function<void()> call = std::move(s.ui_calls.front());
    s.ui_calls.pop_front();
    const ControlRef outer = s.event_control;
    s.event_control = {};
    call();
    state().event_control = outer;
  }
}

// Every loop, the nested ones included, ends on the next check of `quitting`.
void end_everything() {
  Runtime& s = state();
  s.quitting = true;
  close_everything();
}

// Another program destroyed one of our windows. A box whose window is gone counts as answered;
// a main window cannot be made again with its state, so the program ends as when the display
// goes.
void window_gone(int id) {
  Runtime& s = state();
  const Window* w = find_window(id);
  if (!w) return;
  if (w->is_box) {
    close_window(id);
    return;
  }
  std::fprintf(stderr, "runtime: the window was destroyed by another program; closing\n");
  s.window_lost = true;
  end_everything();
}

void dispatch(const Event& event) {
  Runtime& s = state();
  switch (event.type) {
    case Event::Type::quit:
      end_everything();
      return;
    case Event::Type::display_lost:
      if (!s.display_lost) {
        std::fprintf(stderr, "runtime: the connection to the display was lost; closing\n");
      }
      s.display_lost = true;
      end_everything();
      return;
    case Event::Type::window_gone:
      window_gone(event.window);
      return;
    case Event::Type::wake:
      run_ui_calls();
      return;
    case Event::Type::resized:
      if (Window* w = find_window(event.window)) {
        const Size size = window_size(event.width, event.height);
        w->rect.width = size.width;
        w->rect.height = size.height;
        w->maximized = s.backend->maximized(w->id);
        make_surface(*w);
        invalidate_all(*w);
        update_cursor(*w);
        reshape(*w);
      }
      return;
    case Event::Type::exposed:
      if (Window* w = find_window(event.window)) w->present_all = true;
      return;
    default:
      handle_input(event);
      return;
  }
}

// Controls from the last in the definition to the first, so that among each layer the first
// lies on top.
void create_controls(Window& w) {
  const auto& defs = w.def->controls;
  for (std::size_t i = defs.size(); i-- > 0;) {
    const ControlDef& def = defs[i];
    Control c;
    c.id = static_cast<int>(i) + 1;
    c.def = &def;
    c.kind = def.kind;
    c.rect = def.kind == Kind::timer ? Rect{} : def.rect;
    c.visible = def.kind != Kind::timer && def.visible;
    c.caption = std::string(def.caption);
    c.picture = def.picture;
    auto& placed = w.controls.emplace(c.id, std::move(c)).first->second;
    switch (layer_of(def.kind)) {
      case Layer::child:
        w.children.insert(w.children.begin(), placed.id);
        break;
      case Layer::kit:
        w.kit_controls.insert(w.kit_controls.begin(), placed.id);
        break;
      case Layer::frame:
        w.frames.insert(w.frames.begin(), placed.id);
        break;
      case Layer::none:
        w.timers.push_back(placed.id);
        set_period(placed, def.period);
        break;
    }
  }
  w.next_control_id = static_cast<int>(defs.size()) + 1;
}

}  // namespace

Window* find_window(int id) {
  auto& windows = state().windows;
  const auto it = windows.find(id);
  return it == windows.end() ? nullptr : &it->second;
}

Control* find_control(ControlRef ref) {
  Window* w = find_window(ref.window);
  if (!w || ref.control == 0) return nullptr;
  const auto it = w->controls.find(ref.control);
  return it == w->controls.end() ? nullptr : &it->second;
}

int innermost_box() {
  Runtime& s = state();
  for (auto it = s.boxes.rbegin(); it != s.boxes.rend(); ++it) {
    if (find_window(*it)) return *it;
  }
  return 0;
}

Rect centred_on_screen(Size size) {
  const Size screen = state().backend->screen_size();
  return {(screen.width - size.width) / 2, (screen.height - size.height) / 2, size.width,
          size.height};
}

void close_window(int id) {
  Runtime& s = state();
  const auto it = s.windows.find(id);
  if (it == s.windows.end()) return;
  s.windows.erase(it);  // its controls, timers and image go with it
  if (s.backend) s.backend->close_window(id);
}

void close_everything() {
  Runtime& s = state();
  while (!s.windows.empty()) close_window(s.windows.rbegin()->first);
}

void run_loop(const std::function<bool()>& done) {
  // Waits shorter than this (the runner's frames) are part of one burst of work.
  constexpr std::int64_t idle_ms = 100;
  Runtime& s = state();
  while (!s.quitting && s.backend && !done()) {
    fire_due_timers(s.backend->now_ms());
    if (s.quitting || done()) break;
    s.painted = paint_dirty_windows() || s.painted;
    const std::int64_t deadline = next_deadline();
    if (s.painted && (deadline < 0 || deadline - s.backend->now_ms() >= idle_ms)) {
      prepare_backdrops();
      forget_hidden_pictures();
      kit::release_idle_memory();
      s.painted = false;
    }
    if (const std::optional<Event> event = s.backend->wait_event(deadline)) dispatch(*event);
  }
}

void queue_ui_call(std::function<void()> call) {
  state().ui_calls.push_back(std::move(call));
}

}  // namespace detail

using detail::Runtime;
using detail::state;
using detail::Window;

void prepare_window(const WindowDef& def) {
  kit::tune_allocator();  // before the first thread, so that none keeps a heap of its own
  kit::init();
  detail::prepare_first_paint(def, detail::window_size(def.rect.width, def.rect.height));
}

int load_window(const WindowDef& def, ControlRef /*parent*/, bool modal) {
  Runtime& s = state();
  if (!s.started || s.quitting) return 0;
  const int id = s.next_window_id++;
  const Size size = detail::window_size(def.rect.width, def.rect.height);
  // Decoding and scaling run on worker threads while the window is opened and created.
  detail::prepare_first_paint(def, size);
  const WindowSpec spec{std::string(detail::window_title(def)), detail::centred_on_screen(size),
                        true, false};
  if (!s.backend->open_window(id, spec)) {
    std::fprintf(stderr, "runtime: cannot open the window \"%s\"\n", spec.title.c_str());
    return 0;
  }
  {
    Window& w = s.windows[id];
    w.id = id;
    w.def = &def;
    w.rect = spec.rect;
    detail::make_surface(w);
    detail::invalidate_all(w);
    detail::create_controls(w);
    detail::reshape(w);
  }
  s.backend->set_hit_test(id, &detail::zone_at);
  detail::call_handler(def.on_created, {id, 0});
  // The creation handler may have closed the window, or a quit may have come in a box it opened.
  Window* w = detail::find_window(id);
  if (!w) return id;
  // Painted before it is shown, so the first thing seen is the whole window; presented once
  // shown, as a hidden window keeps nothing. The captions the creation handler set are laid out
  // on the fonts' thread meanwhile.
  detail::prepare_labels(*w);
  detail::render_dirty(*w);
  s.backend->show_window(id);
  if (Window* shown = detail::find_window(id)) shown->present_all = true;
  if (modal) detail::run_loop([id] { return detail::find_window(id) == nullptr; });
  return id;
}

void run_message_loop() {
  detail::run_loop([] { return state().windows.empty(); });
}

int message_box(std::string_view text, int /*buttons*/, std::string_view title,
                ControlRef /*owner*/) {
  Runtime& s = state();
  if (!s.started || s.quitting) return 1;
  const int id = s.next_window_id++;
  const Size size = kit::message_box_size(text);
  const WindowSpec spec{std::string(title), detail::centred_on_screen(size), false, true};
  if (!s.backend->open_window(id, spec)) {
    std::fprintf(stderr, "runtime: cannot open a message box\n");
    return 1;
  }
  // The other windows take no input while the box is open: drop their hover and pressed states.
  for (auto& [other_id, other] : s.windows) detail::reset_pointer_state(other);
  {
    Window& w = s.windows[id];
    w.id = id;
    w.rect = spec.rect;
    w.is_box = true;
    w.box_title = std::string(title);
    w.box_text = std::string(text);
    detail::make_surface(w);
    detail::invalidate_all(w);
    detail::render_dirty(w);
  }
  s.boxes.push_back(id);
  s.backend->show_window(id);
  if (Window* shown = detail::find_window(id)) shown->present_all = true;
  detail::run_loop([id] { return detail::find_window(id) == nullptr; });
  detail::close_window(id);
  std::erase(s.boxes, id);
  return 1;
}

}  // namespace rt
