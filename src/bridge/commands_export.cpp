// Commands of the report export, both on the worker pool: a year of a busy
// shop takes seconds to export, and opening one waits on the desktop (the
// session bus, an application starting), which may not answer; the window
// stays free meanwhile.
#include "bridge/command_table.h"
#include "bridge/wire_export.h"
#include "export/open_export.h"

namespace kesto {

namespace {

constexpr Command kExportCommands[] = {
    command(
        "export_reports", CommandMode::async,
        [](const AppContext& app, const ExportInput& input) { return export_reports(app, input); },
        param<ExportInput>("input")),
    command(
        "open_export", CommandMode::async,
        [](const AppContext& app, const std::string& path, bool reveal) {
          open_export(app, path, reveal);
        },
        param<std::string>("path"), param<bool>("reveal")),
};

}  // namespace

std::span<const Command> export_commands() {
  return kExportCommands;
}

}  // namespace kesto
