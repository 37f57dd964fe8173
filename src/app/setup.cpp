/*
 * Prepares the database and turns a CommandError into the returned fatal text; other exceptions
 * reach the caller.
 */
#include "app/setup.h"

#include "common/error.h"
#include "db/migrations.h"

namespace kesto {

std::optional<std::string> setup_app(const AppContext& app) {
  try {
    init_db(app);
  } catch (const CommandError& e) {
    return std::string("Failed to setup app: error encountered during setup hook: ") + e.what();
  }
  return std::nullopt;
}

}  // namespace kesto
