// The skinned window frame: background, a double rounded outline, the caption buttons, the icon
// and the title. Everything large comes pre-scaled from the caches, so a full repaint is a few
// blits.
#include <algorithm>
#include <numbers>

#include "assets/pictures.h"
#include "kit/kit_detail.h"

namespace rt::kit {
namespace {

constexpr int caption_row_width = 95;
constexpr int caption_button_height = 20;
constexpr int icon_left = 5;
constexpr int icon_side = 16;
constexpr int title_left = 26;
constexpr int caption_top = 5;
// Room around the title for its glow, which would otherwise be cut at the text's edges.
constexpr int title_glow_room = 4;

// A 1-pixel outline of a w x h rectangle at (x, y), the pen centred on the pixels it covers.
void stroke_rounded(cairo_t* cr, int x, int y, int w, int h, double radius, Rgba colour) {
  constexpr double pi = std::numbers::pi;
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

void paint_picture_at(cairo_t* cr, Bytes bytes, const Rect& rect) {
  if (cairo_surface_t* picture = detail::scaled_picture(bytes, {rect.width, rect.height})) {
    detail::blit(cr, picture, rect.left, rect.top);
  }
}

void paint_caption_buttons(cairo_t* cr, const FrameLook& look) {
  constexpr CaptionButton buttons[] = {CaptionButton::minimise, CaptionButton::maximise,
                                       CaptionButton::close};
  for (CaptionButton button : buttons) {
    assets::CaptionButton glyph = assets::CaptionButton::close;
    if (button == CaptionButton::minimise) glyph = assets::CaptionButton::minimise;
    if (button == CaptionButton::maximise) {
      glyph = look.maximized ? assets::CaptionButton::restore : assets::CaptionButton::maximise;
    }
    const ButtonState state = look.buttons[static_cast<int>(button)];
    paint_picture_at(cr, assets::caption_button(glyph, asset_state(state)),
                     caption_button_rect(look.size, button));
  }
}

void paint_icon_and_title(cairo_t* cr, const FrameLook& look) {
  detail::TextJob title = detail::label_job(look.title, look.title_style, {});
  title.wraps = false;
  const Size text = detail::measure(title);
  const int t = text.height;
  const int icon_top = t > icon_side ? caption_top + (t - icon_side) / 2 : caption_top;
  const int title_top = t > icon_side ? caption_top : caption_top + (icon_side - t) / 2;

  paint_picture_at(cr, look.icon, {icon_left, icon_top, icon_side, icon_side});
  if (look.title.empty()) return;
  title.canvas = {text.width + 2 * title_glow_room, t + 2 * title_glow_room};
  if (cairo_surface_t* rendered = detail::rendered_text(title)) {
    cairo_save(cr);
    // A long title stops short of the caption buttons.
    cairo_rectangle(cr, 0, 0, std::max(0, look.size.width - caption_row_width), look.size.height);
    cairo_clip(cr);
    detail::blit(cr, rendered, title_left - title_glow_room, title_top - title_glow_room);
    cairo_restore(cr);
  }
}

}  // namespace

Rect caption_button_rect(Size size, CaptionButton button) {
  const int index = static_cast<int>(button);
  const int left = size.width - caption_row_width + index * 28;
  return Rect{left, 0, button == CaptionButton::close ? 39 : 28, caption_button_height};
}

void paint_frame(cairo_t* cr, const FrameLook& look) {
  const int w = look.size.width;
  const int h = look.size.height;
  if (w <= 0 || h <= 0) return;
  cairo_save(cr);

  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

  if (cairo_surface_t* background = detail::background_picture(look.background, {w - 2, h - 2})) {
    detail::blit(cr, background, 1, 1);
  }
  stroke_rounded(cr, 0, 0, w - 1, h - 1, 3, {128, 128, 128, 150});
  stroke_rounded(cr, 1, 1, w - 3, h - 3, 2, {255, 255, 255, 140});
  paint_caption_buttons(cr, look);
  paint_icon_and_title(cr, look);

  cairo_restore(cr);
}

}  // namespace rt::kit
