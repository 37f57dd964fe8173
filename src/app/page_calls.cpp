#include "app/page_calls.h"

#include <string_view>

#include "common/app_context.h"
#include "common/json.h"

namespace kesto {

namespace {

// Calls under this prefix are queries of the window itself; they never
// reach the command table.
constexpr std::string_view kShellPrefix = "plugin:";
constexpr std::string_view kVersionQuery = "plugin:app|version";

}  // namespace

void carry_page_call(Window& window, Dispatcher& dispatcher, const std::string& message,
                     Respond respond) {
  Json call;
  try {
    call = Json::parse(message);
  } catch (const Json::exception&) {
    respond(false, "mensaje no válido");
    return;
  }
  if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
    respond(false, "mensaje no válido: falta el nombre del comando");
    return;
  }
  const std::string name = call["cmd"].get<std::string>();
  if (name == kVersionQuery) {
    respond(true, Json(kAppVersion).dump());
    return;
  }
  // Queries of the window itself never reach the command table.
  if (name.starts_with(kShellPrefix)) {
    respond(false, "Command " + name + " not found");
    return;
  }
  const auto args = call.find("args");
  std::string args_json = (args == call.end() || args->is_null()) ? "{}" : args->dump();
  // The answer may come from a worker thread. The respond function (which
  // holds WebKit objects) is moved into the task for the main thread, so the
  // worker never holds the last reference to it.
  dispatcher.dispatch(
      name, std::move(args_json), [&window, respond = std::move(respond)](Answer answer) mutable {
        window.dispatch_to_main([respond = std::move(respond), answer = std::move(answer)] {
          respond(answer.ok, answer.payload);
        });
      });
}

}  // namespace kesto
