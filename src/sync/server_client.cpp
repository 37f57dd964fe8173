/*
 * Wraps http_perform for exchanges that need the credential, then gives callers two readings of
 * the reply: sort_outcome looks at the outcome and status, read_api_error at the body. A missing
 * credential takes the same path as a refused one, since it is returned as an answered 401.
 */
#include "sync/server_client.h"

#include <nlohmann/json.hpp>

#include "common/utf8.h"
#include "sync/credential.h"
#include "sync/server_texts.h"

namespace kesto {

std::string server_url(const AppContext& app, std::string_view path) {
  return app.server_base_url + std::string(path);
}

ServerReply send_authenticated(const AppContext& app, HttpRequest request) {
  ServerReply out;
  std::optional<std::string> credential = read_server_credential(app);
  if (!credential) {
    out.no_credential = true;
    out.net.outcome = NetOutcome::answered;
    out.net.status = 401;
    return out;
  }
  std::vector<std::string> headers;
  headers.reserve(request.headers.size() + 2);
  headers.push_back("Authorization: Bearer " + *credential);
  // The header now holds its own copy, so this one is wiped before the blocking call.
  wipe(*credential);
  headers.push_back(std::string("x-app-version: ") + kAppVersion);
  for (std::string& h : request.headers) headers.push_back(std::move(h));
  request.headers = std::move(headers);
  out.net = http_perform(app, request);
  // The credential's header was pushed first, so front() is the one to wipe; keep that order.
  wipe(request.headers.front());
  return out;
}

// The split is at 400: a 302, which is not followed, counts as success. Cancelled and failed also
// come out as transport_failure.
ExchangeOutcome sort_outcome(const NetReply& reply) {
  if (reply.outcome != NetOutcome::answered) return ExchangeOutcome::transport_failure;
  return reply.status >= 400 ? ExchangeOutcome::status_failure : ExchangeOutcome::success;
}

ApiError read_api_error(const NetReply& reply) {
  ApiError out{"", kUnexpectedReply};
  if (!reply.body_read || reply.body_too_big || reply.body.size() > kTextReplyLimit) return out;
  // nlohmann parses without recursion and does not throw with these
  // arguments; a document it refuses is discarded.
  const nlohmann::json body = nlohmann::json::parse(valid_utf8(reply.body), nullptr, false);
  // A discarded parse is not an object either, so this also catches malformed JSON.
  if (!body.is_object()) return out;
  const auto error = body.find("error");
  if (error == body.end() || !error->is_object()) return out;
  // Each field is replaced on its own: a numeric code with a text message leaves code empty and
  // keeps the message.
  if (const auto code = error->find("code"); code != error->end() && code->is_string())
    out.code = display_text(code->get_ref<const std::string&>(), 100);
  if (const auto message = error->find("message"); message != error->end() && message->is_string())
    out.message = display_text(message->get_ref<const std::string&>());
  return out;
}

}  // namespace kesto
