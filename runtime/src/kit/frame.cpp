// The skinned window frame: background, a double rounded outline, the caption buttons, the icon
// and the title. Everything large comes pre-scaled from the caches, so a full repaint is a few
// blits.
#include <algorithm>
#include <numbers>

#include "assets/pictures.h"
#include "kit/kit_detail.h"
#include "round_rect.h"

namespace rt::kit {
namespace {

// Paints a skinned window frame into a Cairo context, and tells the run time where its caption
// buttons lie and what shape the window keeps. prepare_frame asks for the same pictures at the
// same sizes that paint_frame later looks up: the base (background plus outline), each caption
// button at its rectangle's size, the 16-pixel icon and the rendered title. That way a paint after
// a prepare can find them already made. paint_frame copies the base over every pixel first, then
// draws the buttons, the icon and the title on top, and skips each one whose rectangle misses the
// clip. caption_row_width is the three buttons' widths added up: 28 + 28 + 39.
constexpr int caption_row_width = 95;
constexpr int caption_button_height = 20;
constexpr int icon_left = 5;
constexpr int icon_side = 16;
constexpr int title_left = 26;
constexpr int caption_top = 5;
// The room title_job leaves around the title for its glow.
constexpr int title_glow_room = 4;

// A 1-pixel outline of a w x h rectangle at (x, y), the pen centred on the pixels it covers.
void stroke_rounded(cairo_t* cr, int x, int y, int w, int h, double radius, Rgba colour) {
  constexpr double pi = std::numbers::pi;
  // The half-pixel offsets centre the pen on whole pixels. With w = width - 1 the right edge lands
  // at width - 0.5, the middle of the last column, so the stroke stays inside the window.
  const double left = x + 0.5;
  const double top = y + 0.5;
  const double right = left + w;
  const double bottom = top + h;
  cairo_new_path(cr);
  cairo_arc(cr, right - radius, top + radius, radius, -pi / 2, 0);
  cairo_arc(cr, right - radius, bottom - radius, radius, 0, pi / 2);
  cairo_arc(cr, left + radius, bottom - radius, radius, pi / 2, pi);
  cairo_arc(cr, left + radius, top + radius, radius, pi, 3 * pi / 2);
  cairo_close_path(cr);
  cairo_set_line_width(cr, 1);
  detail::set_source(cr, colour);
  cairo_stroke(cr);
}

void outline(cairo_t* cr, Size size) {
  // A grey outer line of radius 3 and a white line one pixel inside it of radius 2 make the double
  // outline, drawn once per window size into the base.
  stroke_rounded(cr, 0, 0, size.width - 1, size.height - 1, 3, {128, 128, 128, 150});
  stroke_rounded(cr, 1, 1, size.width - 3, size.height - 3, 2, {255, 255, 255, 140});
}

assets::ButtonState asset_state(ButtonState state) {
  switch (state) {
    case ButtonState::hot:
      return assets::ButtonState::hot;
    case ButtonState::pressed:
      return assets::ButtonState::pressed;
    case ButtonState::normal:
      break;
  }
  return assets::ButtonState::normal;
}

// Whether any of `rect` lies inside the clip: a repaint below the caption row (a label's) then
// skips its pictures and text altogether.
bool inside_clip(cairo_t* cr, const Rect& rect) {
  double left = 0, top = 0, right = 0, bottom = 0;
  // Only the clip's bounding box is compared, so a rectangle lying in a gap between clip
  // rectangles still counts as inside.
  cairo_clip_extents(cr, &left, &top, &right, &bottom);
  return rect.left < right && rect.right() > left && rect.top < bottom && rect.bottom() > top;
}

void paint_picture_at(cairo_t* cr, Bytes bytes, const Rect& rect) {
  if (!inside_clip(cr, rect)) return;
  if (cairo_surface_t* picture = detail::scaled_picture(bytes, {rect.width, rect.height})) {
    detail::blit(cr, picture, rect.left, rect.top);
  }
}

constexpr CaptionButton caption_buttons[] = {CaptionButton::minimise, CaptionButton::maximise,
                                             CaptionButton::close};

Bytes caption_button_picture(const FrameLook& look, CaptionButton button) {
  assets::CaptionButton glyph = assets::CaptionButton::close;
  if (button == CaptionButton::minimise) glyph = assets::CaptionButton::minimise;
  if (button == CaptionButton::maximise) {
    glyph = look.maximized ? assets::CaptionButton::restore : assets::CaptionButton::maximise;
  }
  // The state is read from look.buttons at the enum's value, 0 to 2, so that array follows
  // CaptionButton's order.
  return assets::caption_button(glyph, asset_state(look.buttons[static_cast<int>(button)]));
}

void paint_caption_buttons(cairo_t* cr, const FrameLook& look) {
  for (CaptionButton button : caption_buttons) {
    paint_picture_at(cr, caption_button_picture(look, button),
                     caption_button_rect(look.size, button));
  }
}

void paint_icon_and_title(cairo_t* cr, const FrameLook& look) {
  const detail::TextJob title = detail::title_job(look.title, look.title_style);
  // t is the text's own height: the canvas less the glow room above and below. The shorter of icon
  // and text is centred on the taller. With t = 20 the icon goes to 5 + 2 = 7 and the title stays
  // at 5; with t = 12 the icon stays at 5 and the title moves to 7.
  const int t = title.canvas.height - 2 * title_glow_room;
  const int icon_top = t > icon_side ? caption_top + (t - icon_side) / 2 : caption_top;
  const int title_top = t > icon_side ? caption_top : caption_top + (icon_side - t) / 2;

  paint_picture_at(cr, look.icon, {icon_left, icon_top, icon_side, icon_side});
  // Moved back by the glow room, so the text itself, not its canvas, starts at title_left and
  // title_top.
  const Rect title_rect{title_left - title_glow_room, title_top - title_glow_room,
                        title.canvas.width, title.canvas.height};
  if (look.title.empty() || !inside_clip(cr, title_rect)) return;
  if (cairo_surface_t* rendered = detail::rendered_text(title)) {
    // Save and restore keep the narrowed clip from reaching the rest of paint_frame. max(0, …)
    // stops the width going negative in a window narrower than the caption row.
    cairo_save(cr);
    // A long title stops short of the caption buttons.
    cairo_rectangle(cr, 0, 0, std::max(0, look.size.width - caption_row_width), look.size.height);
    cairo_clip(cr);
    detail::blit(cr, rendered, title_rect.left, title_rect.top);
    cairo_restore(cr);
  }
}

}  // namespace

Rect caption_button_rect(Size size, CaptionButton button) {
  const int index = static_cast<int>(button);
  // For a 400-pixel window: minimise starts at 305, maximise at 333, and close at 361, which runs
  // its 39 pixels to the edge.
  const int left = size.width - caption_row_width + index * 28;
  return Rect{left, 0, button == CaptionButton::close ? 39 : 28, caption_button_height};
}

std::vector<Rect> frame_shape(Size size) {
  return round_rect_region(0, 0, size.width + 1, size.height + 1, 3, 3);
}

void prepare_frame(const FrameLook& look) {
  detail::prepare_frame_base(look.background, look.fitted, look.size, outline);
  for (CaptionButton button : caption_buttons) {
    const Rect r = caption_button_rect(look.size, button);
    detail::prepare_scaled_picture(caption_button_picture(look, button), {r.width, r.height});
  }
  detail::prepare_scaled_picture(look.icon, {icon_side, icon_side});
  if (look.title.empty()) return;
  // A string_view owns nothing, so the title is copied for the lambda, which runs later on the
  // fonts' thread. Its job equals the one paint makes, so the rendered canvas lands in the cache
  // paint reads.
  detail::warm_fonts([title = std::string(look.title), style = look.title_style] {
    detail::rendered_text(detail::title_job(title, style));
  });
}

void paint_frame(cairo_t* cr, const FrameLook& look) {
  const int w = look.size.width;
  const int h = look.size.height;
  if (w <= 0 || h <= 0) return;
  cairo_save(cr);

  // The frame replaces every pixel under it.
  if (cairo_surface_t* base =
          detail::frame_base(look.background, look.fitted, look.size, outline)) {
    // When the fast copy refuses, SOURCE makes the blit replace pixels, transparent ones included,
    // instead of blending over them. OVER comes back so the buttons and title blend over the base.
    if (!detail::copy_within_clip(cr, base)) {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      detail::blit(cr, base, 0, 0);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
  }
  paint_caption_buttons(cr, look);
  paint_icon_and_title(cr, look);

  cairo_restore(cr);
}

}  // namespace rt::kit
