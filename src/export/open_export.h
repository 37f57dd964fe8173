// open_export: opens an exported workbook or CSV folder, or shows the
// workbook selected in its folder. It opens nothing but an export of this
// program lying directly in the export folder: the page could otherwise ask
// the desktop to open any file of the user's.
//
// Easy to break: every check is made on the canonical path (links and ".."
// resolved), and that canonical path, not the one received, is what is
// opened; so a link named like an export but leading elsewhere is refused.
#pragma once

#include <filesystem>
#include <string>

#include "common/app_context.h"

namespace kesto {

inline constexpr const char* kExportGone = "El archivo ya no existe";
inline constexpr const char* kNotAnExport = "Solo se pueden abrir los reportes exportados";

// The canonical target when `path` names an export that may be opened;
// throws the refusal otherwise.
std::filesystem::path checked_export_target(const AppContext& app, const std::string& path);

void open_export(const AppContext& app, const std::string& path, bool reveal);

}  // namespace kesto
