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

fs::path without_trailing_slash(const fs::path& p) {
  fs::path n = p.lexically_normal();
  return n.has_filename() || n == n.root_path() ? n : n.parent_path();
}

// XDG_<KEY>_DIR from user-dirs.dirs, the desktop's record of its localised
// folders ("$HOME/Descargas" and the like): the folder as configured, whether
// or not it exists yet. Lines are shell assignments of a double-quoted path
// that is absolute or starts with $HOME/; the last assignment wins, as in a
// shell. A folder set to $HOME itself is how a user turns one off, so it
// counts as none.
fs::path xdg_user_dir(const std::string& key, const fs::path& home) {
  const std::string config_home = env("XDG_CONFIG_HOME");
  const fs::path config =
      !config_home.empty() && config_home.front() == '/' ? fs::path(config_home) : home / ".config";
  if (!config.is_absolute()) return {};
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  const std::string prefix = "XDG_" + key + "_DIR=";
  fs::path found;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string value = line.substr(prefix.size());
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    std::string raw = value.substr(1, value.size() - 2), path;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) ++i;  // \" \\ \$ \` stand for the character
      path += raw[i];
    }
    fs::path candidate;
    if (raw.rfind("$HOME", 0) == 0) {
      if (home.empty()) continue;
      std::string rest = path.substr(5);
      if (!rest.empty() && rest.front() != '/') continue;
      candidate = home.string() + rest;
    } else if (!path.empty() && path.front() == '/') {
      candidate = path;
    } else {
      continue;
    }
    found = without_trailing_slash(candidate);
    // $HOME itself is how a folder is turned off.
    if (!home.empty() && found == without_trailing_slash(home)) found.clear();
  }
  return found;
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
  const fs::path home =
      env("HOME").empty() || env("HOME").front() != '/' ? fs::path() : fs::path(env("HOME"));
  for (const char* key : {"DOWNLOAD", "DOCUMENTS"}) {
    if (fs::path p = xdg_user_dir(key, home); !p.empty()) return p;
  }
  // No user-dirs record (a desktop without xdg-user-dirs): the folder name
  // that record would have held in an unlocalised session.
  if (!home.empty()) return home / "Downloads";
  return {};
}

AppContext default_app_context() {
  return AppContext{default_data_dir(), default_downloads_dir()};
}

}  // namespace kesto
