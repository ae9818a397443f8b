#include <cstdlib>

#include "runtime/runtime.h"
#include "runtime/sdl.h"
#include "ui/game.h"

int main() {
  // The first frame's pictures and texts need no display: they are made while SDL connects.
  auto backend = rt::make_sdl_backend([] { rt::prepare_window(ui::main_window()); });
  if (!backend) return EXIT_FAILURE;  // make_sdl_backend has said why
  rt::use_backend(std::move(backend));
  return rt::run_program(ui::program_main);
}
