#include "sync/http_client.h"

#include <dlfcn.h>
#include <string.h>

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace kesto {

namespace fs = std::filesystem;

namespace {

constexpr const char* kModuleFile = KESTO_NET_MODULE;

struct LoadedModule {
  const NetModule* table = nullptr;
  std::string error;  // why it could not be loaded, when table is null
};

// Beside the running program (the build folders, where the tests run too),
// then the installed layout: bin/kesto-pos with lib/kesto-pos/ next to it.
std::vector<fs::path> module_candidates() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {fs::path(kModuleFile)};
  const fs::path dir = exe.parent_path();
  return {dir / kModuleFile, dir / ".." / "lib" / "kesto-pos" / kModuleFile};
}

LoadedModule load_module() {
  LoadedModule loaded;
  for (const fs::path& candidate : module_candidates()) {
    // Kept open for the life of the process: libcurl keeps global state
    // (its initialisation, OpenSSL's) that must not be unmapped under it.
    void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      std::error_code ec;
      if (loaded.error.empty() || fs::exists(candidate, ec))
        loaded.error = why ? why : candidate.string();
      continue;
    }
    const auto entry = reinterpret_cast<KestoNetEntryFn>(dlsym(handle, kNetModuleEntry));
    const NetModule* table = entry ? entry() : nullptr;
    if (table == nullptr || table->version != kNetModuleVersion) {
      loaded.error = fmt::format("{}: versión del módulo no reconocida", candidate.string());
      dlclose(handle);
      continue;
    }
    loaded.table = table;
    loaded.error.clear();
    return loaded;
  }
  return loaded;
}

const LoadedModule& net_module() {
  static const LoadedModule loaded = load_module();  // once, thread-safe
  return loaded;
}

}  // namespace

NetReply http_perform(const AppContext& app, const HttpRequest& request) {
  const LoadedModule& module = net_module();
  NetReply reply;
  if (module.table == nullptr) {
    reply.outcome = NetOutcome::failed;
    reply.description = "No se pudo cargar el módulo de red: " + module.error;
    return reply;
  }
  std::vector<const char*> headers;
  headers.reserve(request.headers.size());
  for (const std::string& h : request.headers) headers.push_back(h.c_str());
  const std::string extra_ca = app.extra_ca_file.string();
  NetRequest r;
  r.method = request.method.c_str();
  r.url = request.url.c_str();
  r.headers = headers.data();
  r.header_count = headers.size();
  r.body = request.body.data();
  r.body_size = request.body.size();
  r.connect_timeout_ms = static_cast<long>(request.connect_timeout.count());
  r.timeout_ms = static_cast<long>(request.timeout.count());
  r.body_limit = request.body_limit;
  r.body_wanted = request.body_wanted;
  r.extra_ca_file = extra_ca.c_str();
  r.reply_header = request.reply_header.c_str();
  r.cancel = request.cancel;
  module.table->perform(&r, &reply);
  return reply;
}

void wipe(std::string& secret) noexcept {
  if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace kesto
