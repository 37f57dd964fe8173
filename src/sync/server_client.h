// What the exchanges with the maker's server share: its address (the build's
// constant, kept in the AppContext), the authenticated headers, the reply
// limit, how an outcome is sorted, and the server's error body.
//
// Every exchange is one blocking request of its own; nothing is retried.
// Authenticated requests carry, in this order, "Authorization: Bearer
// <credential>" and "x-app-version", then the caller's own headers. The
// credential is read for each request (credential.h); without a usable one
// the request is not made and the exchange ends as a 401 would.
#pragma once

#include <string>
#include <string_view>

#include "common/app_context.h"
#include "sync/http_client.h"

namespace kesto {

inline constexpr const char* kSyncPath = "/api/v1/sync";
inline constexpr const char* kHealthPath = "/api/health";
// A text reply (JSON or an error body) is read whole up to this size; a
// longer one counts as unreadable.
inline constexpr std::size_t kTextReplyLimit = std::size_t{10} * 1024 * 1024;

std::string server_url(const AppContext& app, std::string_view path);

struct ServerReply {
  NetReply net;
  bool no_credential = false;  // nothing was sent: no usable credential
};

// Sends `request` with the authenticated headers put before its own.
ServerReply send_authenticated(const AppContext& app, HttpRequest request);

// The three outcomes every request ends in (status 400 and above is a
// status failure). A module that could not run the request at all is not
// among them: callers handle NetOutcome::failed and ::cancelled first.
enum class ExchangeOutcome { transport_failure, status_failure, success };
ExchangeOutcome sort_outcome(const NetReply& reply);

// The server's error body {"error": {"code", "message"}}, read leniently:
// `code` empty unless a text, `message` "respuesta inesperada" unless a
// text (an empty text stays empty). The body must have been read
// (BodyWanted) under kTextReplyLimit; anything else reads as no body. The
// message is the server's own, made safe for display (common/utf8.h).
struct ApiError {
  std::string code;
  std::string message;
};
ApiError read_api_error(const NetReply& reply);

}  // namespace kesto
