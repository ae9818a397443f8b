#pragma once
// How a back end hands work to the program thread: it queues the call here (on the program
// thread, from inside wait_event) and returns an Event::wake; the loop runs the queued calls as
// it handles that event, as it would run a handler.
#include <functional>

namespace rt::detail {

void queue_ui_call(std::function<void()> call);

}  // namespace rt::detail
