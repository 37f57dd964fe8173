// The program's background exchange with the server: one cycle at once,
// then one every five minutes, for as long as the program runs. Each cycle
// runs the catalogue's name updates (at most one run in 12 hours, see
// catalog_updates.h), then the automatic synchronisation tick
// (sync_state.h). Stopping the loop cuts a request in flight, and the run
// then writes nothing more.
#pragma once

#include <chrono>
#include <memory>

#include "common/app_context.h"
#include "common/background_loop.h"

namespace kesto {

inline constexpr std::chrono::seconds kBackgroundPeriod{300};

std::unique_ptr<BackgroundLoop> make_background_loop(const AppContext& app);

}  // namespace kesto
