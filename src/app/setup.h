// The setup hook: runs once on the main thread before any command is
// answered. It prepares the database (init_db); later start-up steps (the
// background work of the server exchange) are started from here too.
#pragma once

#include <optional>
#include <string>

#include "common/app_context.h"

namespace kesto {

// None on success, else the full fatal text: "Failed to setup app: ...".
std::optional<std::string> setup_app(const AppContext& app);

}  // namespace kesto
