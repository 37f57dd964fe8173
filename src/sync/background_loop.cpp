/*
 * Repeats a list of steps on one thread until told to stop. start() launches loop(), which waits
 * out the first delay, runs the steps in order and sleeps for a period; stop() sets the flag that
 * the loop, its waits and the steps share, then wakes and joins the thread.
 */
#include "sync/background_loop.h"

#include <exception>

#include "sync/catalog_updates.h"
#include "sync/sync_state.h"

namespace kesto {

BackgroundLoop::BackgroundLoop(std::vector<Step> steps, std::chrono::milliseconds period,
                               std::chrono::milliseconds first_delay)
    : steps_(std::move(steps)), period_(period), first_delay_(first_delay) {}

BackgroundLoop::~BackgroundLoop() {
  // Destroying a std::thread that is still joinable would terminate the program.
  stop();
}

void BackgroundLoop::start() {
  thread_ = std::thread([this] { loop(); });
}

void BackgroundLoop::stop() {
  {
    // Although the flag is atomic, it is set under the mutex: otherwise it could change between a
    // wait's check and its sleep, and the wake-up would be lost.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // Joined without the lock, which the thread needs to leave its wait. A thread never started or
  // already joined is skipped.
  if (thread_.joinable()) thread_.join();
}

void BackgroundLoop::loop() {
  if (first_delay_.count() > 0) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, first_delay_, [this] { return stop_.load(); });
  }
  while (!stop_.load()) {
    ++cycles_;
    for (const Step& step : steps_) {
      if (stop_.load()) return;
      try {
        step(stop_);
      } catch (...) {
        // Each step ends its own failures; one that escapes must not end the
        // loop, and the next cycle tries again.
      }
    }
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, period_, [this] { return stop_.load(); });
  }
}

std::unique_ptr<BackgroundLoop> make_background_loop(const AppContext& app) {
  std::vector<BackgroundLoop::Step> steps;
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
