#include "app/page_calls.h"

#include <string_view>

#include "bridge/json_parse.h"
#include "common/app_context.h"
#include "common/json.h"

namespace kesto {

namespace {

// Calls under this prefix are queries of the window itself; they never
// reach the command table.
constexpr std::string_view kShellPrefix = "plugin:";
constexpr std::string_view kVersionQuery = "plugin:app|version";

// The message is the arguments plus the command's name and its wrapping;
// its arguments are bounded again, exactly, when the command reads them.
constexpr std::size_t kMaxMessageBytes = kMaxArgsBytes + 4096;

// Raised inside the parse to stop it.
struct TooDeep {};

}  // namespace

void carry_page_call(Window& window, Dispatcher& dispatcher, const std::string& message,
                     Respond respond) {
  // The arguments are written out again for the dispatcher, which recurses
  // once per level: a message nested a hundred thousand deep would overflow
  // the stack there, so nesting is bounded while the message is read (the
  // wrapping object is one level more than the arguments' bound), and so is
  // its length, before anything is parsed.
  if (message.size() > kMaxMessageBytes) {
    respond(false, "mensaje no válido: demasiado largo");
    return;
  }
  Json call;
  try {
    call = Json::parse(message, [](int depth, Json::parse_event_t event, Json&) {
      if ((event == Json::parse_event_t::object_start ||
           event == Json::parse_event_t::array_start) &&
          static_cast<std::size_t>(depth) > kMaxArgsDepth)
        throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    respond(false, "mensaje no válido: anidado a demasiada profundidad");
    return;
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
  dispatcher.dispatch(name, std::move(args_json),
                      [&window, respond = std::move(respond)](Answer answer) mutable {
                        // The payload is handed on, not copied: a long one is megabytes.
                        window.dispatch_to_main(
                            [respond = std::move(respond), answer = std::move(answer)]() mutable {
                              respond(answer.ok, std::move(answer.payload));
                            });
                      });
}

}  // namespace kesto
