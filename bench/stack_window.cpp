// The floor of the game's own stack: the bare SDL window of the game's size, its one frame drawn
// with Cairo and one line of the game's Chinese text laid out with Pango in the face the game
// sets it in, as a program of that stack would plainly do it (fontconfig's system
// configuration, the default font map). The second yardstick for the game's start-up.
#include <SDL.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "assets/texts.h"

int main() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "stack_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("stack_window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 635, 650,
                       SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) {
    std::fprintf(stderr, "stack_window: %s\n", SDL_GetError());
    return 1;
  }
  // Drawn straight into the window's surface, whose words are Cairo's RGB24.
  cairo_surface_t* target = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(surface->pixels), CAIRO_FORMAT_RGB24, surface->w, surface->h,
      surface->pitch);
  cairo_t* cr = cairo_create(target);
  cairo_set_source_rgb(cr, 240 / 255.0, 240 / 255.0, 240 / 255.0);
  cairo_paint(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Noto Serif CJK SC 12px");
  pango_layout_set_font_description(layout, font);
  const std::string title(assets::text::title);
  pango_layout_set_text(layout, title.data(), static_cast<int>(title.size()));
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, 26, 5);
  pango_cairo_show_layout(cr, layout);
  cairo_surface_flush(target);
  SDL_ShowWindow(window);  // returns once the window is mapped
  if (SDL_UpdateWindowSurface(window) != 0) return 1;
  // Out the same way as the game's measured build: no teardown is timed on either side.
  _exit(0);
}
