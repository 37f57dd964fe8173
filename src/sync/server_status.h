// The server's health as the header's indicator shows it: whether GET
// /api/health answers with a status below 400, how long it took, and when
// not, why, as one Spanish sentence for the shop and one technical note.
// Every outcome is an answer; the check itself never fails. The request
// carries neither the credential nor the version header, and its body is
// never read.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/app_context.h"
#include "sync/net_module.h"

namespace kesto {

struct ServerStatus {
  bool ok = false;
  std::string host;  // the base address without its scheme and trailing "/"
  std::string url;   // the address asked
  std::int64_t latency_ms = 0;
  std::string detail;     // empty when ok
  std::string technical;  // "HTTP {status}", or the client's line for a transport failure
  bool dev = false;
};

struct HealthOptions {
  std::chrono::milliseconds connect_timeout{3000};
  std::chrono::milliseconds timeout{5000};
};

std::string server_host(std::string_view base_url);
std::string status_detail(long status);
std::string transport_detail(TransportKind kind);

// What the health request's reply says: ok, or why not (detail and
// technical); the other fields of `s` are left as they are.
void read_health_reply(const NetReply& reply, ServerStatus& s);

ServerStatus server_status(const AppContext& app, const HealthOptions& options = {});

}  // namespace kesto
