// Carries one call of the page to the back end and its answer back: the
// page's message {"cmd": NAME, "args": {...}} goes to the dispatcher (or,
// for the shell's own queries such as the version, is answered here), and
// the answer is handed to the main thread before it is given, because
// asynchronous commands finish on a worker. GTK-free, so tests drive it
// with a stand-in window.
#pragma once

#include <string>

#include "app/window.h"
#include "bridge/dispatcher.h"

namespace kesto {

void carry_page_call(Window& window, Dispatcher& dispatcher, const std::string& message,
                     Respond respond);

}  // namespace kesto
