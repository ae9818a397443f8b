/*
 * Turns each embedded file's pair of generated symbols, its bytes and its 64-bit count, into a
 * span-returning function through one macro, then offers those functions under the names
 * pictures.h declares. The caption button pictures are picked from a two-dimensional table of
 * these functions, indexed by button and state.
 */
#include "assets/pictures.h"

#include <cstddef>

// Symbols defined by the generated embedded.S: the file's bytes and their count.
#define HUEROQ_ASSET(stem)                                                              \
  extern "C" const std::uint8_t hueroq_asset_##stem[];                                  \
  extern "C" const std::uint64_t hueroq_asset_##stem##_size;                            \
  namespace {                                                                           \
  assets::Bytes stem##_bytes() {                                                        \
    return {hueroq_asset_##stem, static_cast<std::size_t>(hueroq_asset_##stem##_size)}; \
  }                                                                                     \
  }

// Each use declares the stem's two symbols and a file-local stem_bytes() function. The stem must
// match the generated symbol names exactly, or linking fails on an undefined symbol.
HUEROQ_ASSET(heart_full)
HUEROQ_ASSET(heart_broken)
HUEROQ_ASSET(runner)
HUEROQ_ASSET(result_panel)
HUEROQ_ASSET(button_yellow)
HUEROQ_ASSET(button_magenta)
HUEROQ_ASSET(button_cyan)
HUEROQ_ASSET(button_grey)
HUEROQ_ASSET(ornament)
HUEROQ_ASSET(heart_board)
HUEROQ_ASSET(background)
HUEROQ_ASSET(window_icon)
HUEROQ_ASSET(caption_minimise_normal)
HUEROQ_ASSET(caption_minimise_hot)
HUEROQ_ASSET(caption_minimise_pressed)
HUEROQ_ASSET(caption_maximise_normal)
HUEROQ_ASSET(caption_maximise_hot)
HUEROQ_ASSET(caption_maximise_pressed)
HUEROQ_ASSET(caption_restore_normal)
HUEROQ_ASSET(caption_restore_hot)
HUEROQ_ASSET(caption_restore_pressed)
HUEROQ_ASSET(caption_close_normal)
HUEROQ_ASSET(caption_close_hot)
HUEROQ_ASSET(caption_close_pressed)
HUEROQ_ASSET(panel_grey)
HUEROQ_ASSET(panel_curved)
HUEROQ_ASSET(pointer)

#undef HUEROQ_ASSET

namespace assets {

// Each public function only forwards to its macro-made counterpart, which sits in an anonymous
// namespace and is visible in this file only.
Bytes heart_full() {
  return heart_full_bytes();
}
Bytes heart_broken() {
  return heart_broken_bytes();
}
Bytes runner() {
  return runner_bytes();
}
Bytes result_panel() {
  return result_panel_bytes();
}
Bytes button_yellow() {
  return button_yellow_bytes();
}
Bytes button_magenta() {
  return button_magenta_bytes();
}
Bytes button_cyan() {
  return button_cyan_bytes();
}
Bytes button_grey() {
  return button_grey_bytes();
}
Bytes ornament() {
  return ornament_bytes();
}
Bytes heart_board() {
  return heart_board_bytes();
}
Bytes background() {
  return background_bytes();
}
Bytes window_icon() {
  return window_icon_bytes();
}
Bytes panel_grey() {
  return panel_grey_bytes();
}
Bytes panel_curved() {
  return panel_curved_bytes();
}
Bytes pointer() {
  return pointer_bytes();
}

Bytes caption_button(CaptionButton button, ButtonState state) {
  using B = CaptionButton;
  using S = ButtonState;
  // Rows follow CaptionButton's order (minimise, maximise, restore, close) and columns follow
  // ButtonState's order (normal, hot, pressed). For example, restore with hot reads table[2][1],
  // the restore hot picture.
  static constexpr Bytes (*table[4][3])() = {
      {caption_minimise_normal_bytes, caption_minimise_hot_bytes, caption_minimise_pressed_bytes},
      {caption_maximise_normal_bytes, caption_maximise_hot_bytes, caption_maximise_pressed_bytes},
      {caption_restore_normal_bytes, caption_restore_hot_bytes, caption_restore_pressed_bytes},
      {caption_close_normal_bytes, caption_close_hot_bytes, caption_close_pressed_bytes},
  };
  // Indexing by the enums' underlying values depends on their order. Moving either enum's first or
  // last enumerator breaks the build here, rather than quietly picking the wrong picture.
  static_assert(static_cast<int>(B::minimise) == 0 && static_cast<int>(B::close) == 3);
  static_assert(static_cast<int>(S::normal) == 0 && static_cast<int>(S::pressed) == 2);
  // Calls the picked function, which returns the span over that picture's embedded bytes.
  return table[static_cast<int>(button)][static_cast<int>(state)]();
}

}  // namespace assets
