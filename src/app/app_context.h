// What every command body is given instead of globals: where this
// installation keeps its data and where exports go. Tests build one per case
// around a temporary folder.
#pragma once

#include <filesystem>

namespace kesto {

inline constexpr const char* kAppVersion = KESTO_VERSION;  // also the stored schema version
inline constexpr const char* kAppIdentifier = "com.bexo.kesto.desktop";
inline constexpr const char* kProductName = "Kesto POS";

struct AppContext {
  std::filesystem::path data_dir;       // holds kesto.db, backups/, product_images/
  std::filesystem::path downloads_dir;  // where report exports are written
};

}  // namespace kesto
