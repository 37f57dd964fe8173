/*
 * Turns an HttpRequest into the plain NetRequest the network module takes, calls the module
 * through its function table and hands back the reply it filled. The call blocks, so the pointers
 * lent to the module need to stay valid only until it returns.
 */
#include "sync/http_client.h"

#include <string.h>

#include <vector>

#include "common/loadable_module.h"

namespace kesto {

namespace {

constexpr const char* kModuleFile = KESTO_NET_MODULE;

const LoadedModule<NetModule>& net_module() {
  // A failed load is kept like a good one: later requests get the same error without another try.
  static const LoadedModule<NetModule> loaded =  // once, thread-safe
      load_module<NetModule>(kModuleFile, kNetModuleEntry, kNetModuleVersion);
  return loaded;
}

}  // namespace

NetReply http_perform(const AppContext& app, const HttpRequest& request) {
  const LoadedModule<NetModule>& module = net_module();
  NetReply reply;
  if (module.table == nullptr) {
    reply.outcome = NetOutcome::failed;
    reply.description = "No se pudo cargar el módulo de red: " + module.error;
    return reply;
  }
  std::vector<const char*> headers;
  headers.reserve(request.headers.size());
  for (const std::string& h : request.headers) headers.push_back(h.c_str());
  // A named local, because r keeps its c_str() until perform returns.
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
  // Must come before clear(), which makes size() 0; explicit_bzero is not optimised away as a dead
  // store.
  if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace kesto
