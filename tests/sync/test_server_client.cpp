// What every authenticated exchange sends, the credential file's rules, and
// where the credential may never end up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "sync/credential.h"
#include "sync/server_client.h"
#include "sync/server_texts.h"
#include "sync/sync_run.h"
#include "sync_fixture.h"

namespace kesto::testing {
namespace {

// Most cases run the real run_sync against the fixture's scripted server, then read back the
// requests that server recorded, so headers are judged as they arrived. Cases that run a sync add
// a sale first, which gives the run something to upload. They share app, the server and the
// server-credential file in app.data_dir; the first case writes no credential itself and relies on
// the one the fixture put there. The last two cases need no exchange: they hand built NetReply
// values straight to read_api_error and sort_outcome.
class ServerClient : public SyncTest {};

// Stream buffer iterators keep whitespace, and binary mode leaves the bytes as stored, so a later
// find sees the exact content. A file that cannot be opened reads as an empty string.
std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ServerClient, TheUploadSendsItsHeadersInOrder) {
  add_sale("2025-03-01 10:00:00");
  ASSERT_TRUE(run_sync(app).ok);
  ASSERT_EQ(uploads().size(), 1u);
  // Indexing is allowed only because the ASSERT above ends the case when the list is not exactly
  // one long.
  const RecordedRequest r = uploads()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/api/v1/sync");
  EXPECT_EQ(r.header("Authorization"), std::string("Bearer ") + kTestCredential);
  EXPECT_EQ(r.header("x-app-version"), "1.1.0");
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  // These positions are used twice: compared with each other for the order, then as indices into
  // header_lines.
  const std::size_t auth = r.header_index("Authorization");
  const std::size_t version = r.header_index("x-app-version");
  const std::size_t type = r.header_index("Content-Type");
  EXPECT_LT(auth, version);
  EXPECT_LT(version, type);
  // An Expect: 100-continue header would ask the server for an interim reply before the body is
  // sent.
  EXPECT_FALSE(r.header("Expect").has_value());
  EXPECT_FALSE(r.header("Cookie").has_value());
  EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
  // The exact lines as they were written, names included.
  EXPECT_EQ(r.header_lines[auth], std::string("Authorization: Bearer ") + kTestCredential);
  EXPECT_EQ(r.header_lines[version], "x-app-version: 1.1.0");
  EXPECT_EQ(r.header_lines[type], "Content-Type: application/json");
}

TEST_F(ServerClient, AnUnusableCredentialEndsAsA401WithoutARequest) {
  add_sale("2025-03-01 10:00:00");
  const auto file = app.data_dir / "server-credential";
  // Modes 0644, 0640 and 0620 each grant group or others something, and one such bit is enough to
  // refuse the file. The "header of its own" text would end the Authorization line at its CRLF and
  // start a second header if it were sent as it stands.
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"missing", [&] { std::filesystem::remove(file); }},
      {"readable by others", [&] { write_credential(kTestCredential, 0644); }},
      {"readable by the group", [&] { write_credential(kTestCredential, 0640); }},
      {"writable by the group", [&] { write_credential(kTestCredential, 0620); }},
      {"empty", [&] { write_credential("", 0600); }},
      {"blank", [&] { write_credential(" \n\t\n", 0600); }},
      {"a header of its own", [&] { write_credential("abc\r\nX-Evil: 1", 0600); }},
      {"a blank inside", [&] { write_credential("abc def", 0600); }},
      {"not ASCII", [&] { write_credential("abcñ", 0600); }},
      {"too long", [&] { write_credential(std::string(5000, 'a'), 0600); }},
      {"a folder",
       [&] {
         std::filesystem::remove(file);
         std::filesystem::create_directory(file);
       }},
      {"a link",
       [&] {
         // The target holds a good credential with mode 0600, so being a link is the only reason
         // left to refuse it. The path must be free first, because create_symlink fails on an
         // existing name.
         std::filesystem::remove_all(file);
         const auto target = app.data_dir / "elsewhere";
         std::ofstream(target) << kTestCredential;
         ::chmod(target.c_str(), 0600);
         std::filesystem::create_symlink(target, file);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    EXPECT_FALSE(read_server_credential(app).has_value());
    const SyncResult r = run_sync(app);
    EXPECT_FALSE(r.ok);
    // A credential refused on this side gives the same text as a 401 from the server, though no
    // request went out.
    EXPECT_EQ(r.message, kUploadUnauthorized);
    EXPECT_TRUE(uploads().empty());
    // remove_all handles a file, a folder or a link alike, and for a link it deletes the link and
    // not its target. The next round starts with nothing at the path.
    std::filesystem::remove_all(file);
  }
}

TEST_F(ServerClient, ACredentialIsTrimmedOfItsLineEnd) {
  write_credential(std::string(kTestCredential) + "\r\n", 0600);
  EXPECT_EQ(read_server_credential(app), kTestCredential);
  // Read-only for the owner is accepted too: the owner's write bit is not required.
  write_credential(std::string(kTestCredential), 0400);
  EXPECT_EQ(read_server_credential(app), kTestCredential);
}

TEST_F(ServerClient, TheCredentialIsReadAtEachRequest) {
  add_sale("2025-03-01 10:00:00");
  run_sync(app);
  // The same app goes through both runs, so a credential remembered from the first would show up
  // in the second upload's header.
  write_credential("kst_second", 0600);
  add_sale("2025-03-01 10:01:00");
  run_sync(app);
  ASSERT_EQ(uploads().size(), 2u);
  EXPECT_EQ(uploads()[1].header("Authorization"), "Bearer kst_second");
}

TEST_F(ServerClient, TheCredentialReachesNoTextAndNoFile) {
  add_sale("2025-03-01 10:00:00");
  for (int status : {401, 403, 500}) {
    server.reply("/api/v1/sync", status_reply(status, std::string(R"({"error":{"message":"x"}})")));
    const SyncResult r = run_sync(app);
    EXPECT_EQ(r.message.find(kTestCredential), std::string::npos);
  }
  {
    // The checkpoint moves what is still in SQLite's write-ahead log into the database file, and
    // the inner scope ends d before the folder is scanned.
    Db d = db();
    d.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  for (const auto& entry : std::filesystem::directory_iterator(app.data_dir)) {
    // The credential's own file must hold the string, so it is left out.
    if (entry.path().filename() == "server-credential" || !entry.is_regular_file()) continue;
    EXPECT_EQ(read_all(entry.path()).find(kTestCredential), std::string::npos) << entry.path();
  }
}

TEST_F(ServerClient, AnErrorBodyIsReadLeniently) {
  auto reply = [](long status, std::string body, bool read = true) {
    NetReply r;
    r.outcome = NetOutcome::answered;
    r.status = status;
    r.body = std::move(body);
    r.body_read = read;
    return r;
  };
  // Code and message fall back separately: a numeric code becomes "" while its message "m" is
  // kept. An empty message string stays empty; only a missing or unusable one gets the fallback
  // text. The last row has a well-formed body, but body_read is false, so its content is ignored.
  struct Case {
    NetReply reply;
    std::string code, message;
  } cases[] = {
      {reply(400, R"({"error":{"code":"c","message":"m"},"other":1})"), "c", "m"},
      {reply(400, R"({"error":{"code":"c","message":""}})"), "c", ""},
      {reply(400, R"({"error":{"code":3,"message":"m"}})"), "", "m"},
      {reply(400, R"({"error":{"code":"c"}})"), "c", "respuesta inesperada"},
      {reply(400, R"({"error":{}})"), "", "respuesta inesperada"},
      {reply(400, R"({"error":"c"})"), "", "respuesta inesperada"},
      {reply(400, R"([{"error":{"message":"m"}}])"), "", "respuesta inesperada"},
      {reply(400, ""), "", "respuesta inesperada"},
      {reply(400, "<html></html>"), "", "respuesta inesperada"},
      {reply(400, R"({"error":{"code":"c","message":"m"}})", false), "", "respuesta inesperada"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.body);
    const ApiError e = read_api_error(c.reply);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.message, c.message);
  }
}

TEST_F(ServerClient, OutcomesSortByStatus) {
  NetReply r;
  r.outcome = NetOutcome::answered;
  for (long status : {200L, 204L, 302L, 399L}) {
    r.status = status;
    EXPECT_EQ(sort_outcome(r), ExchangeOutcome::success) << status;
  }
  for (long status : {400L, 401L, 404L, 500L, 503L}) {
    r.status = status;
    EXPECT_EQ(sort_outcome(r), ExchangeOutcome::status_failure) << status;
  }
  // r still carries 503 from the loop, so this also shows that a transport outcome wins over
  // whatever status is present.
  r.outcome = NetOutcome::transport;
  EXPECT_EQ(sort_outcome(r), ExchangeOutcome::transport_failure);
}

}  // namespace
}  // namespace kesto::testing
