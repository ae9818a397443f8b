#pragma once
// The built-in pictures and the game's mouse pointer, embedded into the program at build time.
// Every span stays valid for the whole run.
#include <cstdint>
#include <span>

namespace assets {

using Bytes = std::span<const std::uint8_t>;

Bytes heart_full();      // PNG 60 x 60
Bytes heart_broken();    // PNG 60 x 60
Bytes runner();          // PNG 392 x 522
Bytes result_panel();    // PNG 400 x 532
Bytes button_yellow();   // PNG 256 x 256, also the avatar
Bytes button_magenta();  // PNG 256 x 256
Bytes button_cyan();     // PNG 256 x 256
Bytes button_grey();     // PNG 256 x 256
Bytes ornament();        // PNG 600 x 349
Bytes heart_board();     // PNG 1004 x 1354
Bytes background();      // JPEG 1920 x 1200, 24-bit
Bytes window_icon();     // PNG 256 x 256

enum class CaptionButton { minimise, maximise, restore, close };
enum class ButtonState { normal, hot, pressed };
// PNG 28 x 20 (close: 39 x 20).
Bytes caption_button(CaptionButton button, ButtonState state);

Bytes panel_grey();    // PNG 45 x 25: 1-px grey border, light grey fill
Bytes panel_curved();  // PNG 32 x 33: curved corners, rim top/left, shadow right/bottom

Bytes pointer();  // Windows .cur, one 32 x 32 32-bpp image, hot spot (8, 3)

}  // namespace assets
