// One blocking HTTPS request, made by the network module (net_module.h),
// which is opened here the first time it is needed and kept for the life of
// the process. Callers build an HttpRequest, get a NetReply, and sort it
// themselves (server_client.h does it for the server's exchanges).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "common/app_context.h"
#include "sync/net_module.h"

namespace kesto {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value", in sending order
  std::string body;
  std::chrono::milliseconds connect_timeout{0};
  std::chrono::milliseconds timeout{30000};
  std::size_t body_limit = 0;
  BodyWanted body_wanted = BodyWanted::never;
  std::string reply_header;
  const std::atomic<bool>* cancel = nullptr;
};

// The module's reply. When the module cannot be loaded, the outcome is
// `failed` and the description says why (no request was made).
NetReply http_perform(const AppContext& app, const HttpRequest& request);

// Overwrites a text that held a secret before it is freed.
void wipe(std::string& secret) noexcept;

}  // namespace kesto
