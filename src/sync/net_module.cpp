// The network module (see net_module.h): one HTTPS exchange with libcurl, a
// new handle for every request so that nothing (connection, cookie, cached
// name) outlives it.
//
// Rules kept here for every exchange with the server:
// - https only, the peer's certificate and name verified against the
//   system's roots (plus a test CA in tests); redirects are never followed:
//   a 3xx is handed back as the answer it is;
// - bodies are capped while they arrive (CURLOPT_MAXFILESIZE does not stop a
//   chunked body), and a body nobody will read is not waited for;
// - nothing of the request's headers (the credential) ever reaches the
//   description of a failure: that text is libcurl's own error line.
#include "sync/net_module.h"

#include <curl/curl.h>
#include <string.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>

#include "common/curl_transfer.h"

namespace kesto {

namespace {

struct Transfer {
  const NetRequest* request = nullptr;
  NetReply* reply = nullptr;
  long status = 0;
  bool final_headers = false;  // the headers of the final answer are complete
  bool want_body = false;
  std::string header_value;
  std::size_t content_length = 0;  // as declared by the answer, 0 when not
};

bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

bool wants_body(BodyWanted wanted, long status) {
  switch (wanted) {
    case BodyWanted::never:
      return false;
    case BodyWanted::always:
      return true;
    case BodyWanted::api_errors:
      return status >= 400 && status <= 499 && status != 401;
    case BodyWanted::below_400:
      return status < 400;
    case BodyWanted::below_400_and_api_errors:
      return status < 400 || (status <= 499 && status != 401);
  }
  return false;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line: an interim answer (100 Continue) may come first.
    const std::size_t space = line.find(' ');
    t->status =
        space == std::string_view::npos ? 0 : std::strtol(line.data() + space + 1, nullptr, 10);
    t->final_headers = false;
    t->header_value.clear();
    t->content_length = 0;
  } else if (line == "\r\n" || line == "\n") {
    if (t->status >= 200) {
      t->final_headers = true;
      t->want_body = wants_body(t->request->body_wanted, t->status);
      // A declared length is room made once (never beyond the limit, one
      // byte over it to see a longer body), not a buffer doubled as it
      // fills: a 10 MiB reply would otherwise take three times that at its
      // peak.
      if (t->want_body && t->content_length > 0)
        t->reply->body.reserve(std::min(t->content_length, t->request->body_limit + 1));
    }
  } else {
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      const std::string_view name = trim_blanks(line.substr(0, colon));
      const std::string_view value = trim_blanks(line.substr(colon + 1));
      if (t->request->reply_header[0] != '\0' && equals_nocase(name, t->request->reply_header))
        t->header_value = std::string(value);
      if (equals_nocase(name, "Content-Length"))
        t->content_length = std::strtoull(std::string(value).c_str(), nullptr, 10);
    }
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t len = size * count;
  if (!t->want_body) return 0;  // ends the transfer: the status is all that counts
  std::string& body = t->reply->body;
  if (body.size() + len > t->request->body_limit) {
    t->reply->body_too_big = true;
    return 0;
  }
  body.append(data, len);
  return len;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* t = static_cast<Transfer*>(user);
  return t->request->cancel != nullptr && t->request->cancel->load() ? 1 : 0;
}

void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Whether the TLS handshake had completed.
bool secured(CURL* c) {
  curl_off_t app_connect = 0;
  curl_easy_getinfo(c, CURLINFO_APPCONNECT_TIME_T, &app_connect);
  return app_connect > 0;
}

// Whether no address was ever found for the name.
bool unresolved(CURL* c) {
  curl_off_t lookup = 0;
  char* ip = nullptr;
  curl_easy_getinfo(c, CURLINFO_NAMELOOKUP_TIME_T, &lookup);
  curl_easy_getinfo(c, CURLINFO_PRIMARY_IP, &ip);
  return lookup == 0 && (ip == nullptr || ip[0] == '\0');
}

TransportKind kind_of(CURLcode rc, CURL* c) {
  switch (rc) {
    case CURLE_URL_MALFORMAT:
      return TransportKind::invalid_url;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Also libcurl's answer to a reply without a status line (HTTP/0.9),
      // which comes once the secure channel stands.
      return secured(c) ? TransportKind::bad_status : TransportKind::unsupported_scheme;
    case CURLE_COULDNT_RESOLVE_HOST:
      return TransportKind::dns;
    case CURLE_COULDNT_CONNECT:
      return TransportKind::connect;
    case CURLE_TOO_MANY_REDIRECTS:
      return TransportKind::redirects;
    case CURLE_WEIRD_SERVER_REPLY:  // libcurl gives no kind of its own for a bad header line
      return TransportKind::bad_status;
    case CURLE_OPERATION_TIMEDOUT:
      // Before the name was resolved, the name service did not answer; before
      // the secure channel stood, the server did not take the connection in
      // time; after it, the exchange itself was too slow.
      if (unresolved(c)) return TransportKind::dns;
      return secured(c) ? TransportKind::io : TransportKind::connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
      return TransportKind::tls;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_READ_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return TransportKind::io;
    default:
      return TransportKind::other;
  }
}

// libcurl's own line for the failure, on one line.
std::string describe(CURLcode rc, const char* buffer) {
  std::string text = buffer[0] != '\0' ? buffer : curl_easy_strerror(rc);
  for (char& ch : text) {
    if (ch == '\r' || ch == '\n') ch = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The list holds the credential's header: overwritten before it is freed.
struct SlistFree {
  void operator()(curl_slist* l) const {
    for (curl_slist* n = l; n != nullptr; n = n->next) {
      if (n->data != nullptr) explicit_bzero(n->data, std::strlen(n->data));
    }
    curl_slist_free_all(l);
  }
};

void perform_request(const NetRequest& request, NetReply& reply) {
  init_curl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) {
    reply.outcome = NetOutcome::failed;
    reply.description = "curl_easy_init failed";
    return;
  }
  CURL* c = handle.get();
  Transfer t;
  t.request = &request;
  t.reply = &reply;
  char error_buffer[CURL_ERROR_SIZE] = {};

  std::unique_ptr<curl_slist, SlistFree> headers;
  for (std::size_t i = 0; i < request.header_count; ++i) {
    curl_slist* next = curl_slist_append(headers.get(), request.headers[i]);
    if (next == nullptr) {
      reply.outcome = NetOutcome::failed;
      reply.description = "curl_slist_append failed";
      return;
    }
    (void)headers.release();
    headers.reset(next);
  }
  // No "Expect: 100-continue" round trip before a large body.
  if (std::string_view(request.method) == "POST") {
    curl_slist* next = curl_slist_append(headers.get(), "Expect:");
    if (next != nullptr) {
      (void)headers.release();
      headers.reset(next);
    }
  }

  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(c, CURLOPT_URL, request.url);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeout_ms);
  if (request.connect_timeout_ms > 0)
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connect_timeout_ms);
  if (request.extra_ca_file[0] != '\0') {
    // CAINFO alone would replace the system's roots; the hashed folder keeps them.
    curl_easy_setopt(c, CURLOPT_CAINFO, request.extra_ca_file);
    curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
  if (std::string_view(request.method) == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body_size));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body != nullptr ? request.body : "");
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  if (request.cancel != nullptr) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  }

  const CURLcode rc = perform_cancellable(c, request.cancel);
  if (request.cancel != nullptr && request.cancel->load() && rc == CURLE_ABORTED_BY_CALLBACK) {
    reply.outcome = NetOutcome::cancelled;
    reply.body.clear();
    return;
  }
  if (t.final_headers) {
    reply.outcome = NetOutcome::answered;
    reply.status = t.status;
    reply.header_value = std::move(t.header_value);
    reply.body_read = t.want_body && rc == CURLE_OK;
    if (!reply.body_read) reply.body.clear();
    return;
  }
  reply.outcome = NetOutcome::transport;
  reply.body.clear();
  reply.kind = rc == CURLE_OK ? TransportKind::bad_status : kind_of(rc, c);
  reply.description = describe(rc, error_buffer);
}

void perform(const NetRequest* request, NetReply* reply) noexcept {
  try {
    *reply = NetReply{};
    perform_request(*request, *reply);
  } catch (const std::exception& e) {
    reply->outcome = NetOutcome::failed;
    reply->body.clear();
    try {
      reply->description = e.what();
    } catch (...) {
      reply->description.clear();
    }
  } catch (...) {
    reply->outcome = NetOutcome::failed;
    reply->body.clear();
  }
}

}  // namespace

}  // namespace kesto

extern "C" __attribute__((visibility("default"))) const kesto::NetModule*
kesto_net_entry() noexcept {
  static constexpr kesto::NetModule table{kesto::kNetModuleVersion, &kesto::perform};
  return &table;
}
