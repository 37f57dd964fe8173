// The background thread of the server exchange: one cycle of work at once,
// then one every five minutes, counted from the end of the previous cycle,
// for as long as the program runs. Each cycle runs the catalogue's name
// updates (at most one run in 12 hours, see catalog_updates.h), then the
// automatic synchronisation tick.
//
// Easy to break: the thread must be stopped and joined before the program
// exits (stop(), or the destructor). stop() wakes the wait at once and tells
// the work to end soon (a request in flight is cut, the run writes nothing
// more); nothing of the thread runs once stop() has returned.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/app_context.h"

namespace kesto {

inline constexpr std::chrono::seconds kBackgroundPeriod{300};

class BackgroundLoop {
 public:
  // One step of a cycle; it should return soon once `stop` reads true.
  using Step = std::function<void(const std::atomic<bool>& stop)>;

  // The first cycle waits `first_delay` (none by default): work that can
  // wait leaves the start of the program to the window.
  BackgroundLoop(std::vector<Step> steps, std::chrono::milliseconds period,
                 std::chrono::milliseconds first_delay = std::chrono::milliseconds(0));
  ~BackgroundLoop();
  BackgroundLoop(const BackgroundLoop&) = delete;
  BackgroundLoop& operator=(const BackgroundLoop&) = delete;

  // Starts the thread; throws std::system_error when it cannot be made.
  void start();
  // Idempotent; returns once the thread has ended.
  void stop();
  // Cycles begun so far (tests).
  int cycles() const { return cycles_.load(); }

 private:
  void loop();

  std::vector<Step> steps_;
  std::chrono::milliseconds period_;
  std::chrono::milliseconds first_delay_;
  std::atomic<bool> stop_{false};
  std::atomic<int> cycles_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

// The program's loop: the catalogue's name updates, then the automatic
// synchronisation tick, every five minutes.
std::unique_ptr<BackgroundLoop> make_background_loop(const AppContext& app);

}  // namespace kesto
