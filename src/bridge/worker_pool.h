// Threads for the asynchronous commands (downloads, server calls, exports).
// Each call must start at once, not queue behind a slow download, so the
// pool grows whenever every thread is busy, up to a generous cap.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kesto {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t max_threads = 64);
  // Runs what is queued to its end, then joins every thread.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  std::size_t max_threads_;
  bool stopping_ = false;
};

}  // namespace kesto
