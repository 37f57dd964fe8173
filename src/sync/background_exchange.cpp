/*
 * Puts the two exchange steps, catalogue updates before synchronisation, into a new loop and hands
 * it to the caller without starting it here.
 */
#include "sync/background_exchange.h"

#include <atomic>
#include <utility>
#include <vector>

#include "sync/catalog_updates.h"
#include "sync/sync_state.h"

namespace kesto {

std::unique_ptr<BackgroundLoop> make_background_loop(const AppContext& app) {
  std::vector<BackgroundLoop::Step> steps;
  // The context is captured by copy, so the step does not depend on the caller's object.
  steps.push_back([app](const std::atomic<bool>& stop) {
    CatalogUpdateOptions options;
    options.stop = &stop;
    check_catalog_updates(app, options);
  });
  steps.push_back([app](const std::atomic<bool>& stop) {
    SyncOptions options;
    options.stop = &stop;
    auto_sync_tick(app, options);
  });
  return std::make_unique<BackgroundLoop>(std::move(steps), kBackgroundPeriod);
}

}  // namespace kesto
