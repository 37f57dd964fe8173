// A background thread that repeats a list of steps: one cycle after its
// first delay (at once unless it is given one), then one every period, counted from the end of the
// previous cycle, until it is stopped. The program runs its exchange with the server on one and
// warms the reports on another.
//
// Easy to break: the thread must be stopped and joined before the program
// exits (stop(), or the destructor). stop() wakes the wait at once and sets
// the flag every step is given, so that a step at work ends soon; nothing of
// the thread runs once stop() has returned. A step that throws ends only
// its own turn: the cycle goes on with the next step.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kesto {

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

}  // namespace kesto
