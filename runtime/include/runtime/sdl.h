#pragma once
// The real window: the SDL2 back end.
#include <memory>

#include "runtime/backend.h"

namespace rt {

// Opens the display. Null (after printing one line to stderr saying why) when it cannot.
std::unique_ptr<Backend> make_sdl_backend();

}  // namespace rt
