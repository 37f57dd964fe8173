/*
 * Looks a command up by name, runs it on the thread its mode calls for and hands the outcome to a
 * callback. Every path ends in run_command, which parses the arguments, runs the handler and turns
 * exceptions into error answers. call() wraps the callback form in a future to make it blocking.
 */
#include "bridge/dispatcher.h"

#include <future>

#include <fmt/format.h>

#include "bridge/command_table.h"
#include "bridge/json_parse.h"
#include "common/error.h"

namespace kesto {

namespace {

Answer run_command(const Command& command, const AppContext& app, const std::string& args_json) {
  try {
    // Empty text skips the parser and leaves the default, an empty object.
    ParsedArgs parsed;
    if (!args_json.empty()) parsed = parse_args(args_json, command.name);
    const Args args(command.name, parsed);
    return {true, command.run(command, app, args)};
  } catch (const WireWriteError& e) {
    return {false, e.what()};  // the writer's own message (for example invalid UTF-8)
  } catch (const CommandError& e) {
    return {false, e.what()};
  } catch (const std::exception& e) {
    return {false,
            fmt::format("el comando {} terminó de forma anormal: {}", command.name, e.what())};
  } catch (...) {
    return {false, fmt::format("el comando {} terminó de forma anormal", command.name)};
  }
}

}  // namespace

Dispatcher::Dispatcher(AppContext app) : app_(std::move(app)) {}

bool Dispatcher::dispatch_command(std::string_view name, std::string args_json, ReplyFn reply) {
  const Command* command = find_command(name);
  if (command == nullptr) return false;
  if (command->mode == CommandMode::ordinary) {
    Answer answer;
    {
      // The lock ends before reply runs, so a reply may dispatch another ordinary command without
      // deadlocking on this mutex.
      std::lock_guard lock(ordinary_);
      answer = run_command(*command, app_, args_json);
    }
    reply(std::move(answer));
  } else {
    WorkerPool& runner = command->mode == CommandMode::queued ? queue_ : pool_;
    // The task owns its arguments and reply, since dispatch_command returns before it runs.
    runner.submit([this, command, args = std::move(args_json), reply = std::move(reply)]() mutable {
      reply(run_command(*command, app_, args));
    });
  }
  return true;
}

void Dispatcher::dispatch(std::string_view name, std::string args_json, ReplyFn reply) {
  if (find_command(name) == nullptr) {
    reply(Answer{false, fmt::format("Command {} not found", name)});
    return;
  }
  dispatch_command(name, std::move(args_json), std::move(reply));
}

Answer Dispatcher::call(std::string_view name, std::string_view args_json) {
  // Shared because std::function needs a copyable callable and a promise can only be moved.
  auto promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> answer = promise->get_future();
  dispatch(name, std::string(args_json), [promise](Answer a) { promise->set_value(std::move(a)); });
  return answer.get();
}

}  // namespace kesto
