#pragma once
// The skinned-control kit's painting, called by the run time's repaint. Each function draws one
// control at its rectangle into `cr` (the window's ARGB32 image, clipped to what is dirty).
// Decoded pictures, scaled copies and text layouts are cached inside the kit.
#include <cairo.h>

#include <optional>
#include <string_view>
#include <vector>

#include "runtime/types.h"
#include "runtime/window_def.h"

namespace rt::kit {

// Sets up fonts (the aliases for the definition's faces) and the caches; shutdown drops them.
void init();
void shutdown();

// Sets the allocator to give large buffers back when they are freed (once, at start).
void tune_allocator();
// Gives back what the last burst of work left: free heap pages, the pages of the fonts that
// text layout mapped in, and the runner's copies but the one a run starts with (made again at
// the next run). For when the program is about to wait a while (memory.cpp).
void release_idle_memory();

// A new transparent ARGB32 image whose memory is all in place from the start (the caller owns
// it): for window-sized images, whose pages would otherwise be faulted in one at a time on
// first write, which costs more than drawing them.
cairo_surface_t* make_image(int width, int height);

// The system button-face colour under a picture box and an uncoloured drawing board.
inline constexpr Rgba button_face{240, 240, 240, 255};

enum class ButtonState { normal, hot, pressed };
enum class CaptionButton { minimise = 0, maximise = 1, close = 2 };

struct FrameLook {
  Size size;
  Bytes background;  // JPEG or PNG
  Bytes fitted;      // optional: the background already at one size (see ControlDef::fitted)
  Bytes icon;
  std::string_view title;
  TextStyle title_style;
  ButtonState buttons[3] = {ButtonState::normal, ButtonState::normal, ButtonState::normal};
  bool maximized = false;  // the middle button shows the restore glyph
};
void paint_frame(cairo_t* cr, const FrameLook& look);
// Where caption button `button` lies in a window of `size` (the row's right end at the edge).
Rect caption_button_rect(Size size, CaptionButton button);
// The part of a window of `size` that the frame keeps: its outline is also the window's shape,
// so the desktop shows where the corners are rounded.
std::vector<Rect> frame_shape(Size size);

// The longest side of any window, and of any control whose picture or text the kit draws: a
// control larger than a screen could show would need its own image of gigabytes. Controls
// beyond it show nothing of their own.
inline constexpr int max_image_side = 8192;
inline bool drawable(const Rect& rect) {
  return !rect.empty() && rect.width <= max_image_side && rect.height <= max_image_side;
}

void paint_label(cairo_t* cr, const Rect& rect, std::string_view caption, const TextStyle& style);
void paint_picture_ex(cairo_t* cr, const Rect& rect, Bytes picture, Panel panel);
// A drawing board: raised double frame inside `rect`, the inner area in `colour`
// (button face when none was set).
void paint_drawing_board(cairo_t* cr, const Rect& rect, std::optional<Colour> colour);
// Width of the drawing board's frame: presses on it raise nothing.
inline constexpr int board_frame_width = 3;
// A picture box: button face, then the picture stretched over it by its alpha.
void paint_picture_box(cairo_t* cr, const Rect& rect, Bytes picture);

// The same two as opaque copies into `target` (an ARGB32 image), only inside `clip`: the child
// windows cover what lies under them, so nothing is blended, and Cairo's per-call setting up
// is skipped, which for a grid of small boards costs more than the pixels.
void copy_drawing_board(cairo_surface_t* target, const cairo_region_t* clip, const Rect& rect,
                        std::optional<Colour> colour);
void copy_picture_box(cairo_surface_t* target, const cairo_region_t* clip, const Rect& rect,
                      Bytes picture);

// Hints that these will be painted soon: what they need is made on worker threads meanwhile, so
// that the first paint of a window need not make it all in turn. Painting works the same
// without them.
void prepare_frame(const FrameLook& look);
void prepare_label(const Rect& rect, std::string_view caption, const TextStyle& style);
void prepare_picture_ex(const Rect& rect, Bytes picture, Panel panel);

// Drops the copy that paint_picture_ex keeps of `picture` in a box of `size` with `panel`, for
// a picture that no control shows any more; painting it again makes a new one.
void forget_picture_ex(Size size, Bytes picture, Panel panel);

// The message box: its size for a text, the rectangle of its OK button, and its painting.
Size message_box_size(std::string_view text);
Rect message_box_button(Size box);
void paint_message_box(cairo_t* cr, Size box, std::string_view text, ButtonState button);

}  // namespace rt::kit
