// common/: the context, errors, money, text and other small helpers that
// everything uses. It depends on nothing of ours.
//
// What every command body is given instead of globals: where this
// installation keeps its data and where exports go, and the little state that
// must outlive a single command. Tests build one per case around a temporary
// folder; copies of a context share that state.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "common/auth_state.h"

namespace kesto {

inline constexpr const char* kAppVersion = KESTO_VERSION;  // also the stored schema version
inline constexpr const char* kAppIdentifier = "com.bexo.kesto.desktop";
inline constexpr const char* kProductName = "Kesto POS";
// The maker's server: "https://" and its host, no trailing slash. Fixed at
// build time (the CMake cache option KESTO_SERVER_BASE_URL, checked when the
// build is configured); only tests point a context elsewhere (at a loopback
// server), and only test builds accept an option that does.
inline constexpr const char* kServerBaseUrl = KESTO_SERVER_BASE_URL;

// The program that runs a command as the administrator after asking the
// person at the screen (pkexec shows the desktop's password prompt). The
// printer set-up uses it when CUPS refuses the person's own rights. Tests put
// a stand-in here, since nobody is there to answer a prompt.
struct Elevation {
  std::filesystem::path program = "/usr/bin/pkexec";
  // For the prompt and the command together.
  std::chrono::milliseconds time_limit = std::chrono::minutes(3);
};

struct AppContext {
  std::filesystem::path data_dir;       // holds kesto.db, backups/, product_images/
  std::filesystem::path downloads_dir;  // where report exports are written
  std::string server_base_url = kServerBaseUrl;
  // A further CA certificate file trusted beside the system's store (tests
  // use it for their own CA); empty in the program.
  std::filesystem::path extra_ca_file = {};
  // Owner-PIN window and wrong-PIN lock-out, shared by every copy.
  std::shared_ptr<AuthState> auth = std::make_shared<AuthState>();
  // The program that opens an export, started with the file or folder as its
  // one argument; empty for the desktop's default application. Tests put a
  // stub here.
  std::filesystem::path export_opener = {};
  Elevation elevation = {};
};

}  // namespace kesto
