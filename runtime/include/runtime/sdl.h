#pragma once
// The real window: the SDL2 back end.
#include <functional>
#include <memory>

#include "runtime/backend.h"

namespace rt {

// Opens the display. Null (after printing one line to stderr saying why) when it cannot.
// `meanwhile`, when given, is called just before SDL connects, so that work which needs no
// display (it may start threads) overlaps SDL's set-up. Call this before starting any thread
// yourself: it sets up the process environment SDL reads.
std::unique_ptr<Backend> make_sdl_backend(const std::function<void()>& meanwhile = {});

}  // namespace rt
