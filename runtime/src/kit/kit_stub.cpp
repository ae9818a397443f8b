// Placeholder so the run time links while the kit is written; the kit's engineer replaces this file.
#include "kit/kit.h"

namespace rt::kit {
void init() {}
void shutdown() {}
void paint_frame(cairo_t*, const FrameLook&) {}
Rect caption_button_rect(Size size, CaptionButton button) {
  const int index = static_cast<int>(button);
  const int left = size.width - 95 + index * 28;
  return Rect{left, 0, button == CaptionButton::close ? 39 : 28, 20};
}
void paint_label(cairo_t*, const Rect&, std::string_view, const TextStyle&) {}
void paint_picture_ex(cairo_t*, const Rect&, Bytes, Panel) {}
void paint_drawing_board(cairo_t*, const Rect&, std::optional<Colour>) {}
void paint_picture_box(cairo_t*, const Rect&, Bytes) {}
Size message_box_size(std::string_view) { return {240, 140}; }
Rect message_box_button(Size box) { return {box.width - 90, box.height - 40, 75, 25}; }
void paint_message_box(cairo_t*, Size, std::string_view, ButtonState) {}
}  // namespace rt::kit
