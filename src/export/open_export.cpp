#include "export/open_export.h"

#include <system_error>

#include "common/error.h"
#include "common/utf8.h"
#include "export/desktop_open.h"
#include "export/export_files.h"
#include "export/report_sheets.h"

namespace kesto {

namespace fs = std::filesystem;

fs::path checked_export_target(const AppContext& app, const std::string& path) {
  std::error_code ec;
  const fs::path folder = fs::canonical(export_folder(app), ec);
  if (ec) throw CommandError(ec.message());
  fs::path target = path.empty() ? fs::path() : fs::canonical(fs::path(path), ec);
  if (path.empty() || ec) throw CommandError(kExportGone);

  const std::string name = target.filename().string();
  if (!is_valid_utf8(name) || name.size() < 15 || name.rfind("Kesto - Reporte", 0) != 0)
    throw CommandError(kNotAnExport);
  const fs::file_status status = fs::status(target, ec);
  if (ec) throw CommandError(kExportGone);
  // A folder (the CSV form) or a plain file named .xlsx: never a device, a
  // pipe or the like that happens to bear the name.
  const bool is_folder = fs::is_directory(status);
  if (!is_folder && !(fs::is_regular_file(status) && target.extension() == ".xlsx"))
    throw CommandError(kNotAnExport);
  if (!target.has_parent_path() || target.parent_path() != folder) throw CommandError(kNotAnExport);
  return target;
}

void open_export(const AppContext& app, const std::string& path, bool reveal) {
  const fs::path target = checked_export_target(app, path);
  if (reveal && !fs::is_directory(target)) {
    if (show_in_file_manager(target)) return;
    // No file manager that can select a file: its folder, opened.
    open_with_desktop(target.parent_path(), app.export_opener);
    return;
  }
  open_with_desktop(target, app.export_opener);
}

}  // namespace kesto
