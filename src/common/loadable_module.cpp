/*
 * Tries a module's possible paths in order and keeps open the first one whose entry function
 * yields an accepted table.
 */
#include "common/loadable_module.h"

#include <dlfcn.h>
#include <fmt/format.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace kesto {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> module_candidates(const char* file) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without the program's own path, the bare file name leaves the search to the dynamic loader.
  if (ec) return {fs::path(file)};
  const fs::path dir = exe.parent_path();
  return {dir / file, dir / ".." / "lib" / "kesto-pos" / file};
}

}  // namespace

OpenedModule open_module(const char* file, const char* entry, std::uint32_t version,
                         ModuleTableCheck check) {
  OpenedModule opened;
  for (const fs::path& candidate : module_candidates(file)) {
    // RTLD_NOW resolves every function at load, so a missing one fails here and not at a later
    // call.
    void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      // A module that is there but will not load says more than one that
      // is missing from the other place.
      const char* why = dlerror();
      std::error_code ec;
      // A missing second candidate therefore cannot replace the first one's reason.
      if (opened.error.empty() || fs::exists(candidate, ec))
        opened.error = why ? why : candidate.string();
      continue;
    }
    void* symbol = dlsym(handle, entry);
    const void* table = symbol ? check(symbol, version) : nullptr;
    if (table == nullptr) {
      opened.error = fmt::format("{}: versión del módulo no reconocida", candidate.string());
      dlclose(handle);
      continue;
    }
    opened.table = table;
    // Drops the message left by an earlier candidate that failed.
    opened.error.clear();
    return opened;
  }
  return opened;
}

}  // namespace kesto
