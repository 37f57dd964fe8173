#include "app/app_paths.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "common/error.h"

namespace kesto {

namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Reads XDG_<KEY>_DIR from ~/.config/user-dirs.dirs ("$HOME/Descargas" and
// the like); the file is the desktop's own record of localised folder names.
fs::path xdg_user_dir(const std::string& key, const fs::path& home) {
  fs::path config = env("XDG_CONFIG_HOME").empty() ? home / ".config" : fs::path(env("XDG_CONFIG_HOME"));
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  const std::string prefix = "XDG_" + key + "_DIR=";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string value = line.substr(prefix.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = home.string() + value.substr(5);
    if (!value.empty() && value.front() == '/') return fs::path(value);
  }
  return {};
}

}  // namespace

fs::path default_data_dir() {
  fs::path base;
  const std::string xdg = env("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.front() == '/') {
    base = xdg;
  } else if (std::string home = env("HOME"); !home.empty()) {
    base = fs::path(home) / ".local" / "share";
  } else {
    throw CommandError("failed to get app data dir");
  }
  return base / kAppIdentifier;
}

fs::path default_downloads_dir() {
  fs::path home = env("HOME").empty() ? fs::path("/tmp") : fs::path(env("HOME"));
  std::error_code ec;
  for (const char* key : {"DOWNLOAD", "DOCUMENTS"}) {
    fs::path p = xdg_user_dir(key, home);
    if (!p.empty() && fs::is_directory(p, ec)) return p;
  }
  for (const char* name : {"Downloads", "Descargas", "Documents", "Documentos"}) {
    if (fs::is_directory(home / name, ec)) return home / name;
  }
  return home;
}

AppContext default_app_context() { return AppContext{default_data_dir(), default_downloads_dir()}; }

}  // namespace kesto
