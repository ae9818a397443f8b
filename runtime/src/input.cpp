// Mouse and keyboard: hit testing along the stacking, presses, the frame's caption buttons, the
// window manager's zones, the pointer shape and the message box's button and keys.
#include <array>

#include "hit.h"
#include "state.h"

namespace rt::detail {
namespace {

// Width in pixels of the sizing band along each edge; a point within it of two edges is a corner,
// so (2, 3) in any window counts as top_left.
constexpr int edge_zone = 5;
// Points below the edge band with y under 30 that hit no control and no caption button count as
// the caption.
constexpr int caption_zone = 30;

// target_at tries these in this order and takes the first whose rectangle holds the point.
constexpr std::array<kit::CaptionButton, 3> caption_buttons{
    kit::CaptionButton::minimise, kit::CaptionButton::maximise, kit::CaptionButton::close};

Size size_of(const Window& w) {
  return {w.rect.width, w.rect.height};
}

// Caption buttons exist only while at least one of the window's frame controls is visible; with no
// frames there are none.
bool has_frame(const Window& w) {
  for (const int id : w.frames) {
    if (w.controls.at(id).visible) return true;
  }
  return false;
}

bool over_box_button(const Window& box, int x, int y) {
  return kit::message_box_button(size_of(box)).contains(x, y);
}

void invalidate_caption_button(Window& w, std::optional<kit::CaptionButton> button) {
  if (button) invalidate(w, kit::caption_button_rect(size_of(w), *button));
}

// Both the old and the new hot button are repainted so the highlight moves; an unchanged value
// repaints nothing.
void set_hot_button(Window& w, std::optional<kit::CaptionButton> hot) {
  if (hot == w.hot_button) return;
  invalidate_caption_button(w, w.hot_button);
  invalidate_caption_button(w, hot);
  w.hot_button = hot;
}

// The box's button is repainted only when its hot or pressed flag actually changes.
void set_box_button(Window& box, bool hot, bool pressed) {
  if (hot == box.box_button_hot && pressed == box.box_button_pressed) return;
  box.box_button_hot = hot;
  box.box_button_pressed = pressed;
  invalidate(box, kit::message_box_button(size_of(box)));
}

// Maximise toggles, asking the back end whether the window is maximised now.
void caption_action(Window& w, kit::CaptionButton button) {
  Backend& backend = *state().backend;
  switch (button) {
    case kit::CaptionButton::close:
      close_window(w.id);
      return;
    case kit::CaptionButton::maximise:
      if (backend.maximized(w.id)) {
        backend.restore(w.id);
      } else {
        backend.maximize(w.id);
      }
      return;
    case kit::CaptionButton::minimise:
      backend.minimize(w.id);
      return;
  }
}

// A control under the point takes the press even when it does not fire, so a caption button
// beneath a control is never pressed. A caption button only records the press here; its action
// waits for release.
void press(Window& w, int x, int y) {
  const Target target = target_at(w, x, y);
  if (target.control != 0) {
    const Control& c = w.controls.at(target.control);
    const ControlRef sender{w.id, c.id};
    if (target.fires) call_handler(c.def->handler, sender);
    return;
  }
  if (target.button) {
    w.pressed_button = target.button;
    invalidate_caption_button(w, target.button);
  }
}

// The pressed state is cleared and repainted before the action runs, and the action runs only when
// the release lands on the same button that was pressed, so sliding off cancels it.
void release(Window& w, int x, int y) {
  const std::optional<kit::CaptionButton> pressed = w.pressed_button;
  if (!pressed) return;
  w.pressed_button.reset();
  invalidate_caption_button(w, pressed);
  if (target_at(w, x, y).button == pressed) caption_action(w, *pressed);
}

// The box's one button behaves like a caption button: a left press on it marks it pressed, moves
// keep its hot flag current, and a left release over it closes the box.
void box_input(Window& box, const Event& event) {
  switch (event.type) {
    case Event::Type::mouse_move:
      set_box_button(box, over_box_button(box, event.x, event.y), box.box_button_pressed);
      return;
    case Event::Type::mouse_leave:
      set_box_button(box, false, box.box_button_pressed);
      return;
    case Event::Type::mouse_down:
      if (event.button == 1 && over_box_button(box, event.x, event.y))
        set_box_button(box, true, true);
      return;
    case Event::Type::mouse_up: {
      // A release with no press on the button, or from another mouse button, changes nothing.
      if (event.button != 1 || !box.box_button_pressed) return;
      const bool over = over_box_button(box, event.x, event.y);
      set_box_button(box, over, false);
      if (over) close_window(box.id);
      return;
    }
    case Event::Type::key_down:
      // A key held since before the box opened would close it before anyone could read it.
      if (event.key != Key::other && !event.repeat) close_window(box.id);
      return;
    case Event::Type::close_request:
      close_window(box.id);
      return;
    default:
      return;
  }
}

// Side zones get two-way arrows and corners the matching diagonals; caption and normal fall to the
// plain arrow.
CursorShape shape_of(HitZone zone) {
  switch (zone) {
    case HitZone::left:
    case HitZone::right:
      return CursorShape::size_we;
    case HitZone::top:
    case HitZone::bottom:
      return CursorShape::size_ns;
    case HitZone::top_left:
    case HitZone::bottom_right:
      return CursorShape::size_nwse;
    case HitZone::top_right:
    case HitZone::bottom_left:
      return CursorShape::size_nesw;
    default:
      return CursorShape::arrow;
  }
}

// Boxes always show the arrow. Sizing zones come first, then child-layer controls (picture box,
// drawing board) show the arrow, and anywhere else the game cursor if the window asks for one.
CursorShape cursor_at(const Window& w, int x, int y) {
  if (w.is_box) return CursorShape::arrow;
  const HitZone zone = zone_of(w, x, y);
  if (zone != HitZone::normal && zone != HitZone::caption) return shape_of(zone);
  const Target target = target_at(w, x, y);
  if (target.control != 0 && layer_of(w.controls.at(target.control).kind) == Layer::child) {
    return CursorShape::arrow;
  }
  return w.game_cursor ? CursorShape::game : CursorShape::arrow;
}

}  // namespace

// Sorts control kinds into the stacking layers; timers and the window itself are never hit.
Layer layer_of(Kind kind) {
  switch (kind) {
    case Kind::picture_box:
    case Kind::drawing_board:
      return Layer::child;
    case Kind::label_ex:
    case Kind::picture_ex:
      return Layer::kit;
    case Kind::frame_ex:
      return Layer::frame;
    case Kind::timer:
    case Kind::window:
      return Layer::none;
  }
  return Layer::none;
}

// The frame is board_frame_width on every side, so the inner area is that much smaller on each
// edge.
Rect board_inner(const Rect& r) {
  return r.inset(kit::board_frame_width);
}

Target target_at(const Window& w, int x, int y) {
  Target target;
  // Real child windows first, then the kit's controls: each list runs from the top down.
  for (const auto* layer : {&w.children, &w.kit_controls}) {
    for (const int id : *layer) {
      const Control& c = w.controls.at(id);
      if (!c.visible || !c.rect.contains(x, y)) continue;
      target.control = id;
      // A board's own frame takes the press but raises nothing; so does a disabled control.
      const bool live_part = c.kind != Kind::drawing_board || board_inner(c.rect).contains(x, y);
      target.fires = live_part && !c.disabled && c.def->handler != nullptr;
      return target;
    }
  }
  // Caption buttons are tried only when no shown control holds the point.
  if (has_frame(w)) {
    for (const kit::CaptionButton b : caption_buttons) {
      if (kit::caption_button_rect(size_of(w), b).contains(x, y)) {
        target.button = b;
        break;
      }
    }
  }
  return target;
}

HitZone zone_of(const Window& w, int x, int y) {
  const Runtime& s = state();
  // Boxes and maximised windows are never moved or sized, so they have no zones.
  if (w.is_box || s.backend->maximized(w.id)) return HitZone::normal;
  // While a box is open the window takes no input, moving and sizing included.
  if (innermost_box() != 0) return HitZone::normal;
  // Points outside the window's own size, such as a pointer held beyond its edge, get no zone.
  if (!Rect{0, 0, w.rect.width, w.rect.height}.contains(x, y)) return HitZone::normal;
  const Target target = target_at(w, x, y);
  // Controls and caption buttons win over edges and caption.
  if (target.control != 0 || target.button) return HitZone::normal;
  // In a 400×300 window, x = 397 is right because 397 ≥ 395; (100, 20) is past the 5-pixel band,
  // under 30, so caption.
  const bool left = x < edge_zone;
  const bool right = x >= w.rect.width - edge_zone;
  const bool top = y < edge_zone;
  const bool bottom = y >= w.rect.height - edge_zone;
  // Corners are tested before the single sides, since a corner point sets two flags.
  if (top && left) return HitZone::top_left;
  if (top && right) return HitZone::top_right;
  if (bottom && left) return HitZone::bottom_left;
  if (bottom && right) return HitZone::bottom_right;
  if (left) return HitZone::left;
  if (right) return HitZone::right;
  if (top) return HitZone::top;
  if (bottom) return HitZone::bottom;
  if (y < caption_zone) return HitZone::caption;
  return HitZone::normal;
}

// An unknown window id has no zones.
HitZone zone_at(int window, int x, int y) {
  const Window* w = find_window(window);
  return w ? zone_of(*w, x, y) : HitZone::normal;
}

// Nothing happens until both coordinates are known; the back end is called only when the shape
// changes, with w.cursor holding the last one sent.
void update_cursor(Window& w) {
  if (!w.mouse_x || !w.mouse_y) return;
  const CursorShape shape = cursor_at(w, *w.mouse_x, *w.mouse_y);
  if (shape == w.cursor) return;
  w.cursor = shape;
  state().backend->set_cursor(w.id, shape);
}

// Drops hot and pressed caption state, repainting the buttons that showed it.
void reset_pointer_state(Window& w) {
  set_hot_button(w, std::nullopt);
  if (w.pressed_button) {
    invalidate_caption_button(w, w.pressed_button);
    w.pressed_button.reset();
  }
}

void handle_input(const Event& event) {
  Window* w = find_window(event.window);
  if (!w) return;
  // Modal: while a box is open only the innermost one takes input; the rest is dropped.
  const int box = innermost_box();
  // Events for any other window are dropped while a box is open, the window under it included.
  if (box != 0 && event.window != box) return;
  if (w->is_box) {
    box_input(*w, event);
    return;
  }
  switch (event.type) {
    case Event::Type::mouse_move:
      w->mouse_x = event.x;
      w->mouse_y = event.y;
      // The hot caption button follows the pointer on every move.
      set_hot_button(*w, target_at(*w, event.x, event.y).button);
      update_cursor(*w);
      return;
    case Event::Type::mouse_leave:
      w->mouse_x.reset();
      w->mouse_y.reset();
      set_hot_button(*w, std::nullopt);
      return;
    case Event::Type::mouse_down:
      // Only the left button presses; the position is recorded first so the cursor and hot state
      // match the press.
      if (event.button != 1) return;
      w->mouse_x = event.x;
      w->mouse_y = event.y;
      set_hot_button(*w, target_at(*w, event.x, event.y).button);
      press(*w, event.x, event.y);
      return;
    case Event::Type::mouse_up:
      // Only a left release can finish a caption button press.
      if (event.button == 1) release(*w, event.x, event.y);
      return;
    case Event::Type::key_down:
      // Nor may the Esc that closed a box, held a little long, close the window behind it.
      if (event.key == Key::escape && !event.repeat) close_window(w->id);
      return;
    case Event::Type::close_request:
      close_window(w->id);
      return;
    default:
      return;
  }
}

// A pressed button shows pressed while hot and normal once the pointer leaves; while any button is
// pressed, other buttons show normal even when hot.
kit::ButtonState caption_button_state(const Window& w, kit::CaptionButton b) {
  // A pressed button shows pressed only while the pointer is over it.
  if (w.pressed_button == b) {
    return w.hot_button == b ? kit::ButtonState::pressed : kit::ButtonState::normal;
  }
  if (!w.pressed_button && w.hot_button == b) return kit::ButtonState::hot;
  return kit::ButtonState::normal;
}

// Same rule as the caption buttons, for the box's single button.
kit::ButtonState box_button_state(const Window& box) {
  if (box.box_button_pressed) {
    return box.box_button_hot ? kit::ButtonState::pressed : kit::ButtonState::normal;
  }
  return box.box_button_hot ? kit::ButtonState::hot : kit::ButtonState::normal;
}

}  // namespace rt::detail
