// The message box: a dialog of its own (the window manager draws its caption), sized to its
// text, with one OK button at the bottom right.
#include <algorithm>

#include "assets/texts.h"
#include "kit/kit_detail.h"

namespace rt::kit {
namespace {

// Sizes, places and paints a message box. message_box_size measures the text on a 420-pixel-wide
// canvas and adds padding and the button band. message_box_button puts the OK button at the bottom
// right. paint_message_box draws a white body, the band, the text and the button, using the look
// for its state.
constexpr std::string_view ui_face = "微软雅黑";
constexpr int ui_pixel_size = 14;
constexpr int padding = 24;
constexpr int widest_text = 420;
constexpr Size smallest{220, 120};
// The button band along the bottom, in the system's button face.
constexpr int band_height = 46;
constexpr Size button_size{84, 26};
constexpr int button_margin = 11;

struct ButtonLook {
  Rgba face;
  Rgba border;
};
// Indexed by ButtonState's value, so the rows follow its order: normal, hot, pressed.
constexpr ButtonLook button_looks[] = {
    {{225, 225, 225, 255}, {173, 173, 173, 255}},  // normal
    {{229, 241, 251, 255}, {0, 120, 215, 255}},    // hot
    {{204, 228, 247, 255}, {0, 84, 153, 255}},     // pressed
};

detail::TextJob text_job(std::string_view text, Size canvas) {
  TextStyle style;
  style.face = ui_face;
  style.pixel_size = ui_pixel_size;
  style.colour = {0, 0, 0, 255};
  detail::TextJob job = detail::label_job(text, style, canvas);
  job.centre_across = false;
  job.centre_down = false;
  return job;
}

}  // namespace

Size message_box_size(std::string_view text) {
  // Measured text of 300 x 40 gives 348 x max(120, 24 + 40 + 24 + 46) = 348 x 134. Short text is
  // held to at least 220 x 120.
  const Size measured = detail::measure(text_job(text, {widest_text, 0}));
  return {std::max(smallest.width, measured.width + 2 * padding),
          std::max(smallest.height, padding + measured.height + padding + band_height)};
}

Rect message_box_button(Size box) {
  // In a 348 x 134 box: left is 348 - 11 - 84 = 253 and top is 134 - 11 - 26 = 97.
  return {box.width - button_margin - button_size.width,
          box.height - button_margin - button_size.height, button_size.width, button_size.height};
}

void paint_message_box(cairo_t* cr, Size box, std::string_view text, ButtonState button) {
  using detail::fill_rect;
  if (box.width <= 0 || box.height <= 0) return;
  cairo_save(cr);
  fill_rect(cr, {0, 0, box.width, box.height}, {255, 255, 255, 255});
  fill_rect(cr, {0, box.height - band_height, box.width, band_height}, button_face);

  // The text gets the body less the padding on each side, the width message_box_size allowed it.
  const Size text_area{box.width - 2 * padding, box.height - band_height - 2 * padding};
  if (cairo_surface_t* rendered = detail::rendered_text(text_job(text, text_area))) {
    detail::blit(cr, rendered, padding, padding);
  }

  const Rect r = message_box_button(box);
  const ButtonLook& look = button_looks[static_cast<int>(button)];
  // The border colour fills the whole button and the face fills it again one pixel in, leaving a
  // 1-pixel border.
  fill_rect(cr, r, look.border);
  fill_rect(cr, {r.left + 1, r.top + 1, r.width - 2, r.height - 2}, look.face);
  detail::TextJob label = text_job(assets::text::ok_button, {r.width, r.height});
  label.centre_across = true;
  label.centre_down = true;
  if (cairo_surface_t* rendered = detail::rendered_text(label)) {
    detail::blit(cr, rendered, r.left, r.top);
  }
  cairo_restore(cr);
}

}  // namespace rt::kit
