#include <cstdlib>

#include "runtime/runtime.h"
#include "runtime/sdl.h"
#include "ui/game.h"

int main() {
  auto backend = rt::make_sdl_backend();
  if (!backend) return EXIT_FAILURE;  // make_sdl_backend has said why
  rt::use_backend(std::move(backend));
  return rt::run_program(ui::program_main);
}
