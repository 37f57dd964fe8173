// Where an export goes and what it is called: the Downloads folder, the name
// "Kesto - Reporte {from} a {to}" (or the one date), and " (2)", " (3)" and
// so on when that name is taken.
//
// Easy to break: a name is claimed by creating it (a file with create-new, a
// folder with mkdir), never by looking first and writing later, so two
// exports running at once can never pick, and overwrite, the same name.
// Anything already there of that name (file, folder, link, even a broken
// link) counts as taken.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/app_context.h"

namespace kesto {

inline constexpr const char* kNoDownloadsFolder = "No se encontró la carpeta de Descargas";

// The export folder of this context; throws kNoDownloadsFolder when none is
// known.
const std::filesystem::path& export_folder(const AppContext& app);

// 2025-03-07 gives 07/03/2025.
std::string iso_to_dmy(std::string_view date);
// "07/03/2025" for one day, "del 01/03/2025 al 31/03/2025" for a period.
std::string period_text(std::string_view date_from, std::string_view date_to);
// "Kesto - Reporte 2025-03-07" or "Kesto - Reporte 2025-03-01 a 2025-03-31".
std::string export_base_name(std::string_view date_from, std::string_view date_to);

// The n-th candidate name (from 1): the base, then "base (n)"; with an
// extension, "." and the extension follow.
std::string export_candidate_name(std::string_view base, unsigned n, std::string_view extension);

// Creates the first free "{base}[ (n)].{extension}" in `folder` as an empty
// file, or the first free "{base}[ (n)]" as an empty folder, and returns its
// path. Throws CommandError with the system's text for anything but a taken
// name.
std::filesystem::path claim_export_file(const std::filesystem::path& folder, std::string_view base,
                                        std::string_view extension);
std::filesystem::path claim_export_folder(const std::filesystem::path& folder,
                                          std::string_view base);

}  // namespace kesto
