// The network module: the one HTTPS request of the server exchange, made with
// libcurl inside a shared module of its own (kesto_net) that kesto_core opens
// the first time the server is asked anything. Linked into the program,
// libcurl alone brings some thirty libraries (ssh, ldap, rtmp, kerberos, ...)
// into the dynamic loader's work at every start, for exchanges that run on
// worker threads well after the window is up. It is a module apart from the
// pictures' so that a health check does not also map libvips.
//
// One C function answers a table of plain function pointers. Nothing is
// thrown across the boundary: the module catches everything and describes
// it in the reply. The request is plain data; the reply holds std::strings,
// which is sound because both sides are built together by one compiler.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kesto {

// Raised whenever the table's layout or meaning changes, so a stale module
// left beside a newer program is refused instead of called wrongly.
inline constexpr std::uint32_t kNetModuleVersion = 2;
inline constexpr const char* kNetModuleEntry = "kesto_net_entry";

// Which replies have their body read; any other body is not waited for (the
// transfer ends as soon as the status and headers are in).
enum class BodyWanted : int {
  never = 0,
  always = 1,
  api_errors = 2,  // statuses 400 to 499 but 401: those carry the server's error body
  below_400 = 3,   // the replies that count as answered (restore, lookup, pictures)
  below_400_and_api_errors = 4,
};

struct NetRequest {
  const char* method = "GET";  // "GET" or "POST"
  const char* url = "";
  const char* const* headers = nullptr;  // "Name: value" lines, sent in this order
  std::size_t header_count = 0;
  const char* body = nullptr;  // POST only
  std::size_t body_size = 0;
  long connect_timeout_ms = 0;  // 0: only the overall time-out bounds connecting
  long timeout_ms = 30000;      // the whole exchange, connecting included
  std::size_t body_limit = 0;   // a longer body is not kept (body_too_big)
  BodyWanted body_wanted = BodyWanted::never;
  const char* extra_ca_file = "";             // trusted beside the system's roots (tests)
  const char* reply_header = "";              // name of one reply header to keep, or ""
  const std::atomic<bool>* cancel = nullptr;  // ends the exchange soon once true
};

// How a request ended. `answered`: a final status line and its headers
// arrived (whatever happened to the body afterwards).
enum class NetOutcome : int { answered = 0, transport = 1, cancelled = 2, failed = 3 };

// The kinds of transport failure, in the order the status texts are chosen.
enum class TransportKind : int {
  none = 0,
  invalid_url = 1,
  unsupported_scheme = 2,
  dns = 3,
  insecure = 4,
  connect = 5,  // refused, or not accepted (TLS included) within the connect time-out
  redirects = 6,
  bad_status = 7,
  bad_header = 8,
  io = 9,    // the exchange broke or timed out once the secure channel stood
  tls = 10,  // the secure channel was refused: certificate, name or protocol
  other = 11,
};

struct NetReply {
  NetOutcome outcome = NetOutcome::failed;
  long status = 0;            // when answered
  bool body_read = false;     // `body` holds the whole body
  bool body_too_big = false;  // the body passed body_limit
  std::string body;
  std::string header_value;  // of reply_header, when the reply had it
  TransportKind kind = TransportKind::none;
  std::string description;  // one line: the client's text of a failure
};

struct NetModule {
  std::uint32_t version;
  void (*perform)(const NetRequest* request, NetReply* reply) noexcept;
};

}  // namespace kesto

extern "C" {
using KestoNetEntryFn = const kesto::NetModule* (*)() noexcept;
}
