// A bare SDL window of the game's size that repaints all of itself in the next of two colours at
// every press: the floor for the time from a press to the pixels it changes.
//   press_window LEFT TOP
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LEFT TOP\n", argv[0]);
    return 2;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "press_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("press_window", std::atoi(argv[1]), std::atoi(argv[2]), 635,
                                        650, SDL_WINDOW_BORDERLESS);
  if (window == nullptr) {
    std::fprintf(stderr, "press_window: %s\n", SDL_GetError());
    return 1;
  }
  // Any two colours: the press is seen when the readback shows the other one.
  const Uint8 shades[2][3] = {{255, 255, 0}, {0, 0, 255}};
  int shade = 0;
  for (bool first = true;; first = false) {
    SDL_Event e;
    if (!first && SDL_WaitEvent(&e) == 0) break;
    if (!first && e.type == SDL_QUIT) break;
    if (!first && e.type != SDL_MOUSEBUTTONDOWN) continue;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return 1;
    const Uint8* c = shades[shade];
    shade ^= 1;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, c[0], c[1], c[2]));
    SDL_UpdateWindowSurface(window);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
