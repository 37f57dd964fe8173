// The back end's side of the command bridge. A call (name, JSON arguments)
// is answered exactly once: with the result's JSON text or an error text.
// Ordinary commands run to their end on the caller's thread, one at a time;
// asynchronous ones go to the worker pool and queued ones to the one queue
// (a single thread, first come first served), and answer from there, so
// whoever carries the answer to a user interface must hand it back to its
// own thread.
// Nothing here knows about windows: tests and kesto-call use it directly.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "bridge/worker_pool.h"
#include "common/app_context.h"

namespace kesto {

struct Answer {
  bool ok = false;
  std::string payload;  // JSON text when ok, else the error text
};

using ReplyFn = std::function<void(Answer)>;

class Dispatcher {
 public:
  explicit Dispatcher(AppContext app);
  // Waits for asynchronous commands still running.
  ~Dispatcher() = default;

  // Handles a name of the table and answers through `reply` (false for any
  // other name, which is then not answered here).
  bool dispatch_command(std::string_view name, std::string args_json, ReplyFn reply);

  // dispatch_command, answering an unknown name with "Command {} not found".
  void dispatch(std::string_view name, std::string args_json, ReplyFn reply);

  // Runs one call and waits for its answer (asynchronous ones included).
  Answer call(std::string_view name, std::string_view args_json = "{}");

  const AppContext& app() const { return app_; }

 private:
  AppContext app_;
  std::mutex ordinary_;  // ordinary commands never overlap, whoever calls
  // Both joined in the destructor, while app_ is alive (declared after it).
  WorkerPool queue_{1};
  WorkerPool pool_;
};

}  // namespace kesto
