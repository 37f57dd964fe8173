#include "common/background_loop.h"

#include <utility>

namespace kesto {

BackgroundLoop::BackgroundLoop(std::vector<Step> steps, std::chrono::milliseconds period,
                               std::chrono::milliseconds first_delay)
    : steps_(std::move(steps)), period_(period), first_delay_(first_delay) {}

BackgroundLoop::~BackgroundLoop() {
  stop();
}

void BackgroundLoop::start() {
  thread_ = std::thread([this] { loop(); });
}

void BackgroundLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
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

}  // namespace kesto
