// The health check: each status, each kind of transport failure, and the
// texts the indicator shows.
#include <gtest/gtest.h>

#include "common/utf8.h"
#include "sync/server_status.h"
#include "sync_fixture.h"

namespace kesto::testing {
namespace {

using namespace std::chrono_literals;

// Cases either script a reply for /api/health or point app.server_base_url somewhere else, then
// run server_status through check() and compare the ServerStatus it returns. The detail sentence
// tells apart which stage failed, and the latency bounds tell which of the two time limits ended
// the wait. Changes to app stay within one case, as the base address is set before check() reads
// it. The two plain TESTs at the end call server_host and read_health_reply directly, with no
// server.
class ServerStatusTest : public SyncTest {
 protected:
  ServerStatus check(HealthOptions options = {}) { return server_status(app, options); }
};

TEST_F(ServerStatusTest, AnAnswerBelow400IsGood) {
  for (int status : {200, 204, 302}) {
    SCOPED_TRACE(status);
    ScriptedReply r = status_reply(status, std::string(11 * 1024 * 1024, 'x'));  // never read
    // A redirect counts as good by its own status; the Location is there to show that it changes
    // nothing.
    if (status == 302) r.headers = {{"Location", "/otra"}};
    server.reply("/api/health", r);
    // The clock is started before check() and stopped after it, so this span is an upper bound for
    // the latency check() reports.
    const auto t0 = std::chrono::steady_clock::now();
    const ServerStatus s = check();
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.detail, "");
    EXPECT_EQ(s.technical, "");
    EXPECT_GE(s.latency_ms, 0);
    EXPECT_LE(s.latency_ms, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    EXPECT_EQ(s.host, "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(s.url, server.base_url() + "/api/health");
    EXPECT_FALSE(s.dev);
  }
  // Unlike the upload, the health check identifies neither the user nor the program: no credential
  // and no version go with it.
  const RecordedRequest r = server.requests("/api/health").back();
  EXPECT_EQ(r.method, "GET");
  EXPECT_FALSE(r.header("Authorization").has_value());
  EXPECT_FALSE(r.header("x-app-version").has_value());
}

TEST_F(ServerStatusTest, EachErrorStatusHasItsSentence) {
  // 404 and 503 have sentences of their own, the other 5xx rows share one and the other 4xx rows
  // another. The number in brackets is the status received, so 502 reads as the 500 sentence with
  // (502).
  struct Case {
    int status;
    const char* detail;
  } cases[] = {
      {404, "Esa dirección no es un servidor de Kesto (404)"},
      {503, "El servidor contesta, pero su base de datos no (503)"},
      {500, "El servidor tuvo un error (500)"},
      {502, "El servidor tuvo un error (502)"},
      {401, "El servidor respondió con error (401)"},
      {429, "El servidor respondió con error (429)"},
      {400, "El servidor respondió con error (400)"},
  };
  for (const Case& c : cases) {
    server.reply("/api/health", status_reply(c.status, "{}"));
    const ServerStatus s = check();
    EXPECT_FALSE(s.ok) << c.status;
    EXPECT_EQ(s.detail, c.detail);
    EXPECT_EQ(s.technical, "HTTP " + std::to_string(c.status));
    EXPECT_FALSE(s.dev);
  }
}

TEST_F(ServerStatusTest, ARefusedPortFailsToConnect) {
  app.server_base_url = "https://127.0.0.1:" + std::to_string(refused_port());
  const ServerStatus s = check();
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.detail, "El servidor no aceptó la conexión o no contestó a tiempo");
  EXPECT_NE(s.technical, "");
  // A refused connection is reported at once, so the check must not sit out a long wait.
  EXPECT_LT(s.latency_ms, 3000);
  EXPECT_GE(s.latency_ms, 0);
}

TEST_F(ServerStatusTest, AListenerThatNeverAcceptsEndsWithTheConnectTimeOut) {
  SilentListener silent;
  app.server_base_url = "https://127.0.0.1:" + std::to_string(silent.port());
  HealthOptions options;
  // The connect limit is the shorter one here. A latency between 250 and 1900 ms therefore means
  // that the 300 ms limit ended the wait and not the 2000 ms one.
  options.connect_timeout = 300ms;
  options.timeout = 2000ms;
  const ServerStatus s = check(options);
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.detail, "El servidor no aceptó la conexión o no contestó a tiempo");
  EXPECT_GE(s.latency_ms, 250);
  EXPECT_LT(s.latency_ms, 1900);
}

TEST_F(ServerStatusTest, AServerThatNeverAnswersEndsWithTheOverallTimeOut) {
  ScriptedReply slow = status_reply(200);
  slow.delay = 10s;
  server.reply("/api/health", slow);
  HealthOptions options;
  // The limits are the other way round: connecting succeeds, the reply is held for 10 s, and the
  // overall 500 ms runs out first. The sentence differs from the one for a failed connect.
  options.connect_timeout = 2000ms;
  options.timeout = 500ms;
  const ServerStatus s = check(options);
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.detail, "Se cortó la comunicación con el servidor o tardó demasiado");
  EXPECT_GE(s.latency_ms, 450);
}

TEST_F(ServerStatusTest, ADroppedConnectionOrAGarbledAnswer) {
  ScriptedReply dropped;
  dropped.drop = true;
  server.reply("/api/health", dropped);
  ServerStatus s = check();
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.detail, "Se cortó la comunicación con el servidor o tardó demasiado");
  ScriptedReply garbage;
  // This is no HTTP status line, so the exchange fails as a protocol error and gets the general
  // sentence, not the one for a cut connection.
  garbage.raw = "HOLA MUNDO\r\n\r\n";
  server.reply("/api/health", garbage);
  s = check();
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.detail, "No se pudo llegar al servidor");
  EXPECT_NE(s.technical, "");
}

TEST_F(ServerStatusTest, ACertificateOfAnotherHostOrCaIsRefused) {
  for (ServerCertificate kind : {ServerCertificate::other_host, ServerCertificate::other_ca}) {
    ScriptedHttpsServer other(kind);
    other.reply("/api/health", status_reply(200));
    other.start();
    // The altered settings go into a copy, so app still points at the fixture's server for the
    // check after the loop.
    AppContext a = app;
    a.server_base_url = other.base_url();
    a.extra_ca_file = other.ca_file();
    const ServerStatus s = server_status(a);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.detail, "No se pudo llegar al servidor");
    EXPECT_NE(s.technical.find("certificate"), std::string::npos) << s.technical;
    // Certificate checks belong to the TLS handshake, which comes before any HTTP request, so a
    // refused server has nothing to record.
    EXPECT_TRUE(other.requests().empty());
  }
  // Without the test CA the real server's certificate is not trusted either.
  app.extra_ca_file.clear();
  EXPECT_FALSE(check().ok);
}

TEST_F(ServerStatusTest, AddressesThatCannotBeUsed) {
  // The .invalid domain is reserved and does not resolve. The last address is well formed, but
  // plain http is refused with the same sentence as a misspelled address.
  struct Case {
    const char* base;
    const char* detail;
  } cases[] = {
      {"https://nohost.invalid", "No se encontró el servidor (falla de DNS): revisa el internet"},
      {"https://bad host", "La dirección del servidor está mal escrita en la configuración"},
      {"http://127.0.0.1:1", "La dirección del servidor está mal escrita en la configuración"},
  };
  HealthOptions options;
  // Caps the wait for a slow name lookup.
  options.timeout = 4000ms;
  for (const Case& c : cases) {
    app.server_base_url = c.base;
    const ServerStatus s = check(options);
    EXPECT_FALSE(s.ok) << c.base;
    EXPECT_EQ(s.detail, c.detail) << c.base << ": " << s.technical;
  }
}

TEST(ServerHost, HasNoSchemeAndNoTrailingSlash) {
  struct Case {
    const char* base;
    const char* host;
  } cases[] = {
      {"https://api.kesto.mx", "api.kesto.mx"}, {"https://https://api.kesto.mx//", "api.kesto.mx"},
      {"https://http://x:8443/", "x:8443"},     {"http://x", "x"},
      {"api.kesto.mx", "api.kesto.mx"},         {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(server_host(c.base), c.host) << c.base;
}

// The reply reader alone, for outcomes no real exchange gives: a module's
// description with control characters and broken UTF-8 is shown safely, and
// an outcome outside the known ones reads as a failure with a detail.
TEST(ReadHealthReply, EveryOutcomeHasAnOkOrADetail) {
  // The rows that were not answered carry status 200 on purpose: a good status must not turn a
  // failed outcome into ok. 399 and 400 are the two sides of the limit.
  struct Case {
    NetOutcome outcome;
    long status;
    bool ok;
  } cases[] = {
      {NetOutcome::answered, 399, true},   {NetOutcome::answered, 400, false},
      {NetOutcome::transport, 200, false}, {NetOutcome::cancelled, 200, false},
      {NetOutcome::failed, 200, false},    {static_cast<NetOutcome>(7), 200, false},
  };
  for (const Case& c : cases) {
    NetReply reply;
    reply.outcome = c.outcome;
    reply.status = c.status;
    reply.kind = TransportKind::io;
    // Twelve bytes of prefix and 600 of filler make 612, so the bound of 503 below holds only if
    // the text is cut. The byte 0xff cannot occur in valid UTF-8 and has to be replaced or
    // dropped.
    reply.description = "corte\n\x1b[31m\xff" + std::string(600, 'x');
    ServerStatus s;
    s.technical = "de antes";
    read_health_reply(reply, s);
    EXPECT_EQ(s.ok, c.ok) << static_cast<int>(c.outcome) << " " << c.status;
    EXPECT_EQ(s.detail.empty(), c.ok);
    EXPECT_TRUE(is_valid_utf8(s.technical));
    EXPECT_EQ(s.technical.find_first_of("\n\x1b"), std::string::npos);
    EXPECT_LE(s.technical.size(), 503u);
  }
}

}  // namespace
}  // namespace kesto::testing
