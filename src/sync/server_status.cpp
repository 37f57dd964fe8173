/*
 * Checks the server's health with one unauthenticated GET and turns the result into a
 * ServerStatus: a sentence for the user, a technical line and the time taken. server_status sends
 * the request and measures it; read_health_reply then picks the texts through status_detail or
 * transport_detail.
 */
#include "sync/server_status.h"

#include <fmt/format.h>

#include "common/utf8.h"
#include "sync/http_client.h"
#include "sync/server_client.h"

namespace kesto {

std::string server_host(std::string_view base) {
  while (base.rfind("https://", 0) == 0) base.remove_prefix(8);
  while (base.rfind("http://", 0) == 0) base.remove_prefix(7);
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base);
}

std::string status_detail(long status) {
  if (status == 404) return "Esa dirección no es un servidor de Kesto (404)";
  // Must stay ahead of the 5xx range, which would otherwise take 503.
  if (status == 503) return "El servidor contesta, pero su base de datos no (503)";
  if (status >= 500 && status <= 599) return fmt::format("El servidor tuvo un error ({})", status);
  return fmt::format("El servidor respondió con error ({})", status);
}

std::string transport_detail(TransportKind kind) {
  switch (kind) {
    case TransportKind::invalid_url:
    case TransportKind::unsupported_scheme:
      return "La dirección del servidor está mal escrita en la configuración";
    case TransportKind::dns:
      return "No se encontró el servidor (falla de DNS): revisa el internet";
    case TransportKind::connect:
      return "El servidor no aceptó la conexión o no contestó a tiempo";
    case TransportKind::io:
      return "Se cortó la comunicación con el servidor o tardó demasiado";
    // Certificate failures land here too, so the technical line is what tells them apart.
    default:
      return "No se pudo llegar al servidor";
  }
}

// Clears its three fields first, so a reused status keeps no old text; host, url and latency_ms
// are left alone.
void read_health_reply(const NetReply& reply, ServerStatus& s) {
  s.ok = false;
  s.detail.clear();
  s.technical.clear();
  switch (reply.outcome) {
    case NetOutcome::answered:
      // A redirect passes as healthy: a 301 sets ok, a 404 does not.
      if (reply.status < 400) {
        s.ok = true;
      } else {
        s.detail = status_detail(reply.status);
        s.technical = fmt::format("HTTP {}", reply.status);
      }
      return;
    case NetOutcome::transport:
      s.detail = transport_detail(reply.kind);
      s.technical = display_text(reply.description);
      return;
    case NetOutcome::cancelled:
    case NetOutcome::failed:
      break;
  }
  // Cancelled, failed, or an outcome no module should answer.
  s.detail = transport_detail(TransportKind::other);
  s.technical = display_text(reply.description);
}

ServerStatus server_status(const AppContext& app, const HealthOptions& options) {
  ServerStatus s;
  s.host = server_host(app.server_base_url);
  s.url = server_url(app, kHealthPath);

  HttpRequest request;
  request.url = s.url;
  request.connect_timeout = options.connect_timeout;
  request.timeout = options.timeout;
  request.body_wanted = BodyWanted::never;
  // A steady clock, so a change of the system time cannot distort the latency. The first call also
  // counts loading the module, and failed requests are timed as well.
  const auto t0 = std::chrono::steady_clock::now();
  const NetReply reply = http_perform(app, request);
  s.latency_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();

  read_health_reply(reply, s);
  return s;
}

}  // namespace kesto
