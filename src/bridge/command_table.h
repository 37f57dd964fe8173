// bridge/: the command table, its argument readers and reply writers, and
// the dispatcher. It depends on every service below it and on no window.
//
// The fixed table of named commands. Each subsystem contributes its rows
// from its own commands_<subsystem>.cpp; the table is put together once and
// never changes while the program runs.
//
// A row is declared once, with its parameters and a body:
//
//   command("cancel_sale", CommandMode::ordinary,
//           [](const AppContext& app, std::int64_t id, std::string reason) { ... },
//           param<std::int64_t>("saleId"), param<std::string>("reason"))
//
// The row reads the parameters in that order (the first that fails answers
// the call), calls the body and writes its result with wire.h. The same
// declaration describes the command to the page's TypeScript, so the page
// cannot call a command the table lacks, nor send a key it does not read.
// Bodies know nothing of JSON.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "bridge/args.h"
#include "bridge/wire.h"
#include "common/app_context.h"
#include "common/json.h"

namespace kesto {

// ordinary: runs to its end on the caller's thread (the window's), one at a
//   time; for the quick local work that most commands are.
// async: runs on the worker pool at once, beside anything else; for what
//   waits on the network, a long read or another program.
// queued: runs off the caller's thread on the one queue, in the order the
//   calls came: for what must not interleave nor hold the window, the
//   prints and the drawer (two tickets never mix on the paper).
enum class CommandMode { ordinary, async, queued };

// At most this many parameters per command; the table's widest has four.
inline constexpr std::size_t kMaxParams = 8;

template <class T>
struct Param {
  std::string_view key;
};

// The standard names the command tables write unqualified, so that a
// parameter list reads `int64_t id, optional<string> search`; each table's
// file brings them in with `using namespace command_names;`.
namespace command_names {
using std::int64_t;
using std::optional;
using std::string;
}  // namespace command_names

// A parameter of type T under `key`; std::optional<T> makes it optional.
template <class T>
constexpr Param<T> param(std::string_view key) {
  return {key};
}

// A result the JSON writer refused (a text that is not UTF-8); its message
// is the writer's own.
struct WireWriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Command {
  std::string_view name;
  CommandMode mode;
  std::array<std::string_view, kMaxParams> keys;
  // The result as JSON text; a text that cannot be written (not UTF-8)
  // throws WireWriteError with the JSON library's message.
  std::string (*run)(const Command& self, const AppContext& app, const Args& args);
  // The command's TypeScript entry: `{ args: {...}; result: ... }`.
  std::string (*describe)(const Command& self, WireSchema& schema);
};

namespace command_detail {

template <class F, class... A>
using Result = std::invoke_result_t<F, const AppContext&, A...>;

template <class F, class... A, std::size_t... I>
std::string run(const Command& self, const AppContext& app, const Args& args,
                std::index_sequence<I...>) {
  // Braced initialisation evaluates left to right: keys are read in order.
  std::tuple<A...> values{args.read<A>(self.keys[I])...};
  const F body{};
  if constexpr (std::is_void_v<Result<F, A...>>) {
    body(app, std::move(std::get<I>(values))...);
    return "null";
  } else {
    const auto result = body(app, std::move(std::get<I>(values))...);
    std::string text;
    try {
      write_wire(text, result);
    } catch (const Json::exception& e) {
      throw WireWriteError(e.what());
    }
    return text;
  }
}

template <class F, class... A, std::size_t... I>
std::string describe(const Command& self, WireSchema& schema, std::index_sequence<I...>) {
  std::string args = "{";
  [[maybe_unused]] const auto one = [&](std::string_view key, const std::string& type,
                                        bool optional) {
    args += std::string(args.size() > 1 ? "; " : " ") + std::string(key) +
            (optional ? "?: " : ": ") + type;
  };
  (one(self.keys[I], schema.input_type<A>(), IsOptional<A>::value), ...);
  args += args.size() > 1 ? " }" : "}";
  std::string result;
  if constexpr (std::is_void_v<Result<F, A...>>) {
    result = "null";
  } else {
    result = schema.type<std::decay_t<Result<F, A...>>>();
  }
  return "{ args: " + args + "; result: " + result + " }";
}

}  // namespace command_detail

// One row of the table. F is a lambda without captures taking the context
// and the parameters' values in order. constexpr rather than consteval:
// clang 14 (the fuzz build's compiler) crashes on these rows as consteval;
// every table is a constexpr array, so its rows are still made at compile
// time.
template <class F, class... A>
constexpr Command command(std::string_view name, CommandMode mode, F, Param<A>... params) {
  static_assert(std::is_empty_v<F> && std::is_default_constructible_v<F>,
                "a command body captures nothing");
  static_assert(std::is_invocable_v<F, const AppContext&, A...>,
                "the body takes the context and the parameters in order");
  static_assert(sizeof...(A) <= kMaxParams);
  return Command{
      name,
      mode,
      {params.key...},
      [](const Command& self, const AppContext& app, const Args& args) {
        return command_detail::run<F, A...>(self, app, args, std::index_sequence_for<A...>{});
      },
      [](const Command& self, WireSchema& schema) {
        return command_detail::describe<F, A...>(self, schema, std::index_sequence_for<A...>{});
      },
  };
}

// One list of rows per subsystem, each from its own commands_*.cpp.
std::span<const Command> core_commands();
std::span<const Command> catalog_commands();
std::span<const Command> sales_commands();
std::span<const Command> cash_commands();
std::span<const Command> customers_commands();
std::span<const Command> users_commands();
std::span<const Command> suppliers_commands();
std::span<const Command> printing_commands();
std::span<const Command> sync_commands();
std::span<const Command> export_commands();

// Whole, case-sensitive match; null for a name not in the table.
const Command* find_command(std::string_view name);
// Every row, sorted by name.
std::span<const Command> all_commands();

}  // namespace kesto
