// Controls: numbered properties, copies, destruction and moves, and the read-only views of them.
#include <algorithm>

#include "hit.h"
#include "runtime/image.h"
#include "runtime/inspect.h"
#include "runtime/runtime.h"
#include "state.h"

namespace rt {
namespace detail {
namespace {

// Packs the colour as red | green << 8 | blue << 16 and drops alpha; {r 1, g 2, b 3} gives
// 0x030201.
Colour colour_of(Rgba c) {
  return c.r | c.g << 8 | c.b << 16;
}

// Timers have no drawing layer but keep their own list. Any other kind without a layer, such as
// the window, gives null, so a caller that can meet one must check before using the list.
std::vector<int>* layer_list(Window& w, Kind kind) {
  switch (layer_of(kind)) {
    case Layer::child:
      return &w.children;
    case Layer::kit:
      return &w.kit_controls;
    case Layer::frame:
      return &w.frames;
    case Layer::none:
      return kind == Kind::timer ? &w.timers : nullptr;
  }
  return nullptr;
}

// Compares identity (same start and length), not contents. Because the run time keeps spans rather
// than copies, this is enough to skip a rewrite, but equal bytes at another address count as
// different.
bool same_bytes(Bytes a, Bytes b) {
  return a.data() == b.data() && a.size() == b.size();
}

// Which kinds have which property; rect covers left, top, width and height.
bool has_property(Kind kind, int property) {
  // Property 8 is both timer_period and label_caption, so it is matched by number and allowed for
  // either kind. For the window, only the rect properties, tag and pointer pass.
  switch (property) {
    case prop::left:
    case prop::top:
    case prop::width:
    case prop::height:
      return kind != Kind::timer;
    case prop::tag:
      return true;
    case prop::visible:
    case prop::disabled:
      return kind != Kind::timer && kind != Kind::window;
    case prop::pointer:
      return kind == Kind::window;
    case 8:  // timer_period, label_caption
      return kind == Kind::timer || kind == Kind::label_ex;
    case prop::board_colour:
      return kind == Kind::drawing_board;
    case prop::picture_ex_picture:
    case prop::picture_ex_visible:
      return kind == Kind::picture_ex;
    case prop::label_visible:
      return kind == Kind::label_ex;
    default:
      return false;
  }
}

// The frame's stored rect is ignored: it is derived from the window's current size on every read.
Rect rect_of(const Window& w, const Control& c) {
  return c.kind == Kind::frame_ex ? Rect{0, 0, w.rect.width, w.rect.height} : c.rect;
}

// Any property other than left, top or width falls through to height, so callers must pass only
// the four rect properties.
int& rect_field(Rect& r, int property) {
  switch (property) {
    case prop::left:
      return r.left;
    case prop::top:
      return r.top;
    case prop::width:
      return r.width;
    default:
      return r.height;
  }
}

Value read_window(const Window& w, int property) {
  switch (property) {
    case prop::left:
    case prop::top:
    case prop::width:
    case prop::height: {
      // A local copy is needed because rect_field hands back a non-const reference.
      Rect r = w.rect;
      return rect_field(r, property);
    }
    case prop::tag:
      return w.tag;
    case prop::pointer:
      // No pointer reads back as int 0, the same value a write uses to clear it, so a read can be
      // written back unchanged.
      if (w.pointer.empty()) return std::int32_t{0};
      return w.pointer;
    default:
      return {};
  }
}

Value read_control(const Window& w, const Control& c, int property) {
  switch (property) {
    case prop::left:
    case prop::top:
    case prop::width:
    case prop::height: {
      Rect r = rect_of(w, c);
      return rect_field(r, property);
    }
    case prop::tag:
      return c.tag;
    case prop::visible:
    case prop::picture_ex_visible:
    case prop::label_visible:
      return std::int32_t{c.visible ? 1 : 0};
    case prop::disabled:
      return std::int32_t{c.disabled ? 1 : 0};
    // has_property lets only timers and EX labels reach here, so anything that is not a timer is a
    // label and gets its caption.
    case 8:
      if (c.kind == Kind::timer) return c.period;
      return c.caption;
    case prop::board_colour:
      // A board with no colour written reports the kit's button face.
      return c.colour.value_or(colour_of(kit::button_face));
    case prop::picture_ex_picture:
      return c.picture;
    default:
      return {};
  }
}

void set_visible(Window& w, Control& c, bool visible) {
  if (visible == c.visible) return;
  // Marking it visible first means the invalidated area covers the control whether it is being
  // shown or hidden. Hiding it therefore repaints the place it leaves.
  c.visible = true;  // so that invalidate_control covers it either way
  invalidate_control(w, c);
  c.visible = visible;
  // What lies under the mouse may have changed, so the cursor shape must be worked out again.
  w.cursor_stale = true;
}

void set_pointer(Window& w, const Value& value, ControlRef ref) {
  if (const auto* off = std::get_if<std::int32_t>(&value); off && *off == 0) {
    if (w.pointer.empty()) return;
    w.pointer = {};
    w.game_cursor = false;
    w.cursor_stale = true;
    return;
  }
  const Bytes* bytes = std::get_if<Bytes>(&value);
  if (!bytes) {
    report("the pointer takes cursor bytes or 0", ref, prop::pointer);
    return;
  }
  // Writing the same span again skips decoding and redefining the back end's cursor.
  if (same_bytes(*bytes, w.pointer)) return;
  const Decoded<Cursor> cursor = read_cursor(*bytes);
  if (!cursor) {
    report("the pointer is no cursor file", ref, prop::pointer);
    return;
  }
  const Image& image = cursor.value->image;
  // Pixels are passed as 4 bytes each, so the row stride is width * 4. w.pointer changes only
  // after a successful decode, so a rejected write keeps the previous pointer.
  state().backend->define_game_cursor(
      PixelView{reinterpret_cast<const std::uint8_t*>(image.pixels.data()), image.width,
                image.height, image.width * 4},
      cursor.value->hot_x, cursor.value->hot_y);
  w.pointer = *bytes;
  w.game_cursor = true;
  // The back end's game cursor is new: show it again where it shows.
  if (w.cursor == CursorShape::game) state().backend->set_cursor(w.id, CursorShape::game);
  w.cursor_stale = true;
}

void write_window(Window& w, int property, const Value& value, ControlRef ref) {
  switch (property) {
    case prop::tag:
      if (const auto* text = std::get_if<std::string>(&value)) {
        w.tag = *text;
      } else {
        report("the tag takes text", ref, property);
      }
      return;
    case prop::pointer:
      set_pointer(w, value, ref);
      return;
    // has_property admits left, top, width and height for the window, so they arrive here and are
    // refused.
    default:
      // Moving and sizing the window is the window manager's business.
      report("the window's place is read-only", ref, property);
      return;
  }
}

void write_control(Window& w, Control& c, int property, const Value& value, ControlRef ref) {
  const auto* number = std::get_if<std::int32_t>(&value);
  const auto* text = std::get_if<std::string>(&value);
  const auto* bytes = std::get_if<Bytes>(&value);
  // The type check runs before anything changes. The caption and tag take text, the EX picture
  // takes bytes, and every other property takes an int, including property 8 on a timer. For
  // example, text "5" written to a timer's period is refused.
  const bool wants_text = property == prop::tag || (property == 8 && c.kind == Kind::label_ex);
  const bool wants_bytes = property == prop::picture_ex_picture;
  if ((wants_text && !text) || (wants_bytes && !bytes) ||
      (!wants_text && !wants_bytes && !number)) {
    report("a value of the wrong type", ref, property);
    return;
  }
  switch (property) {
    case prop::left:
    case prop::top:
    case prop::width:
    case prop::height: {
      Rect r = c.rect;
      // The write goes through move_control, so a width of -1 keeps the current one, other
      // negatives become 0, and both the old and new areas are repainted.
      rect_field(r, property) = *number;
      move_control(ref, r.left, r.top, r.width, r.height);
      return;
    }
    case prop::tag:
      c.tag = *text;
      return;
    case prop::visible:
    case prop::picture_ex_visible:
    case prop::label_visible:
      // Any nonzero number shows the control. The three visibility properties share one flag.
      set_visible(w, c, *number != 0);
      return;
    case prop::disabled:
      c.disabled = *number != 0;
      return;
    case 8:
      if (c.kind == Kind::timer) {
        set_period(c, *number);
      } else if (*text != c.caption) {
        c.caption = *text;
        invalidate_control(w, c);
      }
      return;
    case prop::board_colour:
      if (c.colour != *number) {
        c.colour = *number;
        invalidate_control(w, c);
      }
      return;
    case prop::picture_ex_picture:
      if (!same_bytes(*bytes, c.picture)) {
        c.picture = *bytes;
        invalidate_control(w, c);
      }
      return;
    default:
      return;
  }
}

}  // namespace
}  // namespace detail

using detail::Control;
using detail::report;
using detail::state;
using detail::Window;

Value read_property(ControlRef ref, int property) {
  const Window* w = detail::find_window(ref.window);
  if (!w) {
    report("read of a dead or unknown control", ref, property);
    return {};
  }
  // Control id 0 is the window itself and is checked against the window's property set, not looked
  // up in the controls map.
  if (ref.control == 0) {
    if (!detail::has_property(Kind::window, property)) {
      report("read of a property the window does not have", ref, property);
      return {};
    }
    return detail::read_window(*w, property);
  }
  const auto it = w->controls.find(ref.control);
  if (it == w->controls.end()) {
    report("read of a dead or unknown control", ref, property);
    return {};
  }
  if (!detail::has_property(it->second.kind, property)) {
    report("read of a property the control does not have", ref, property);
    return {};
  }
  return detail::read_control(*w, it->second, property);
}

void write_property(ControlRef ref, int property, const Value& value) {
  Window* w = detail::find_window(ref.window);
  if (!w) {
    report("write to a dead or unknown control", ref, property);
    return;
  }
  if (ref.control == 0) {
    if (!detail::has_property(Kind::window, property)) {
      report("write of a property the window does not have", ref, property);
      return;
    }
    detail::write_window(*w, property, value, ref);
    return;
  }
  const auto it = w->controls.find(ref.control);
  if (it == w->controls.end()) {
    report("write to a dead or unknown control", ref, property);
    return;
  }
  if (!detail::has_property(it->second.kind, property)) {
    report("write of a property the control does not have", ref, property);
    return;
  }
  detail::write_control(*w, it->second, property, value, ref);
}

std::int32_t read_int(ControlRef control, int property) {
  const Value v = read_property(control, property);
  const auto* number = std::get_if<std::int32_t>(&v);
  // A missing property, a dead ref or a value of another type all read as 0; reading the text tag
  // this way also gives 0.
  return number ? *number : 0;
}

std::string read_text(ControlRef control, int property) {
  Value v = read_property(control, property);
  auto* text = std::get_if<std::string>(&v);
  return text ? std::move(*text) : std::string();
}

ControlRef find_control(int window, std::string_view control_name) {
  const Window* w = detail::find_window(window);
  if (!w) return {};
  // An empty name gives the window ref, but only while that window exists.
  if (control_name.empty()) return {window, 0};
  // The map runs by id, so the definition's control comes before any copy of the same name.
  for (const auto& [id, c] : w->controls) {
    // Copies are skipped, so once the defined control is destroyed, its name finds nothing even if
    // copies remain.
    if (!c.is_copy && c.def->name == control_name) return {window, id};
  }
  return {};
}

bool copy_control(ControlRef source, ControlRef& out) {
  Window* w = detail::find_window(source.window);
  const Control* src = detail::find_control(source);
  // A window without a definition has nothing to copy from.
  if (!w || !src || !w->def) {
    report("copy of a dead or unknown control", source);
    return false;
  }
  if (src->kind == Kind::frame_ex) {
    report("a window has one frame: it cannot be copied", source);
    return false;
  }
  const ControlDef& def = *src->def;
  // Copies go directly below the definition's control, or below the control copied when
  // that one is gone.
  const int defined_id = static_cast<int>(&def - w->def->controls.data()) + 1;
  const int anchor = w->controls.contains(defined_id) ? defined_id : src->id;

  Control c;
  c.id = w->next_control_id++;
  c.def = &def;
  c.is_copy = true;
  c.kind = def.kind;
  // A copy starts from the definition, not from the source's current state: its rect, caption and
  // picture are the defined ones.
  c.rect = def.kind == Kind::timer ? Rect{} : def.rect;
  c.caption = std::string(def.caption);
  c.picture = def.picture;
  const int id = c.id;
  Control& placed = w->controls.emplace(id, std::move(c)).first->second;
  std::vector<int>& list = *detail::layer_list(*w, def.kind);
  if (def.kind == Kind::timer) {
    // Timers have no stacking, so they are appended and given the definition's period.
    list.push_back(id);
    detail::set_period(placed, def.period);
  } else {
    const auto at = std::find(list.begin(), list.end(), anchor);
    // Lists run from the top down, so inserting after the anchor stacks the copy directly below
    // it. When the anchor is not in the list, the copy goes on top.
    list.insert(at == list.end() ? list.begin() : at + 1, id);
  }
  out = {w->id, id};
  return true;
}

void destroy_control(ControlRef control) {
  // Destroying id 0 closes the whole window.
  if (control.control == 0) {
    if (!detail::find_window(control.window)) {
      report("destroying a dead or unknown window", control);
      return;
    }
    detail::close_window(control.window);
    return;
  }
  Window* w = detail::find_window(control.window);
  Control* c = detail::find_control(control);
  if (!w || !c) {
    report("destroying a dead or unknown control", control);
    return;
  }
  // The area is invalidated while the control still exists, so the place it covered is repainted.
  detail::invalidate_control(*w, *c);
  // The list can be null for a kind without a layer; the control is then only removed from the
  // map.
  if (std::vector<int>* list = detail::layer_list(*w, c->kind)) std::erase(*list, c->id);
  w->controls.erase(c->id);
  w->cursor_stale = true;
}

int client_width(ControlRef window) {
  // Only the window id of the ref is used; a dead window gives 0.
  const Window* w = detail::find_window(window.window);
  return w ? w->rect.width : 0;
}

int client_height(ControlRef window) {
  const Window* w = detail::find_window(window.window);
  return w ? w->rect.height : 0;
}

void move_control(ControlRef control, int left, int top, int width, int height) {
  Window* w = detail::find_window(control.window);
  Control* c = detail::find_control(control);
  if (!w || !c) {
    report("moving a dead or unknown control", control);
    return;
  }
  if (c->kind == Kind::timer || c->kind == Kind::frame_ex) {
    report("this control has no place of its own", control);
    return;
  }
  // Left and top may be any int, since Rect saturates its far edges. With a current width of 30,
  // (10, 20, -1, -5) gives {10, 20, 30, 0}.
  const Rect r{left, top, width == -1 ? c->rect.width : std::max(0, width),
               height == -1 ? c->rect.height : std::max(0, height)};
  if (r == c->rect) return;
  // Invalidating before and after the change repaints both the old and the new area.
  detail::invalidate_control(*w, *c);
  c->rect = r;
  detail::invalidate_control(*w, *c);
  w->cursor_stale = true;
}

namespace inspect {

std::vector<ControlInfo> controls(int window) {
  std::vector<ControlInfo> out;
  const Window* w = detail::find_window(window);
  if (!w) return out;
  // Children come first, then kit controls, then frames, each list from the top down. Timers are
  // in none of these lists, so they are left out.
  for (const auto* layer : {&w->children, &w->kit_controls, &w->frames}) {
    for (const int id : *layer) {
      // at() relies on every listed id being in the map; copy_control and destroy_control update
      // both together.
      const Control& c = w->controls.at(id);
      out.push_back({{window, id},
                     std::string(c.def->name),
                     c.kind,
                     detail::rect_of(*w, c),
                     c.visible,
                     c.is_copy});
    }
  }
  return out;
}

int control_count(int window) {
  const Window* w = detail::find_window(window);
  // The map holds every control, timers and frame included. The window is not in the map, so it is
  // not counted.
  return w ? static_cast<int>(w->controls.size()) : 0;
}

std::vector<MessageBoxInfo> message_boxes() {
  std::vector<MessageBoxInfo> out;
  for (const int id : state().boxes) {
    // A box whose window can no longer be found is left out.
    if (const Window* w = detail::find_window(id)) out.push_back({id, w->box_title, w->box_text});
  }
  return out;
}

bool timer_running(ControlRef timer) {
  const Control* c = detail::find_control(timer);
  // A dead ref or a control that is not a timer gives false.
  return c && c->kind == Kind::timer && c->running;
}

}  // namespace inspect
}  // namespace rt
