// The fixed table of named commands. Each subsystem contributes its rows
// from its own file; the table is put together once and never changes while
// the program runs. A row reads its arguments (in order, with defaults),
// calls the body and turns the result into JSON: argument readers and reply
// writers live here, bodies know nothing of JSON.
#pragma once

#include <span>
#include <string_view>

#include "app/app_context.h"
#include "bridge/args.h"
#include "common/json.h"

namespace kesto {

enum class CommandMode { ordinary, async };

struct Command {
  std::string_view name;
  CommandMode mode;
  Json (*run)(const AppContext& app, const Args& args);
};

// One list of rows per subsystem, each from its own commands_*.cpp.
std::span<const Command> core_commands();
std::span<const Command> catalog_commands();
std::span<const Command> sales_commands();
std::span<const Command> users_commands();
std::span<const Command> export_commands();

// Whole, case-sensitive match; null for a name not in the table.
const Command* find_command(std::string_view name);
std::span<const Command> all_commands();

// The JSON of an empty result.
inline Json unit() { return Json(nullptr); }

}  // namespace kesto
