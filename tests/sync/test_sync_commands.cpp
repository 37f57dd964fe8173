// The three commands through the dispatcher: their JSON, key by key, in order.
#include <gtest/gtest.h>

#include "bridge/dispatcher.h"
#include "support/process.h"
#include "sync_fixture.h"

namespace kesto::testing {
namespace {

// Runs the sync commands the way the program's front end reaches them and checks the JSON text
// that comes back. Most tests go through call(), which builds a dispatcher on the fixture's app,
// insists on an ok answer and parses its payload; keys() then lets a test compare the order of the
// fields as well as their values. The failure test uses the dispatcher directly, because call()
// would report the expected error as a test failure. The last test starts the command-line program
// as a separate process on the same data folder and loopback server.
class SyncCommands : public SyncTest {
 protected:
  Json call(const char* command) {
    Dispatcher dispatcher(app);
    const Answer a = dispatcher.call(command, "{}");
    EXPECT_TRUE(a.ok) << a.payload;
    return a.ok ? Json::parse(a.payload) : Json();
  }

  static std::vector<std::string> keys(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
  }
};

TEST_F(SyncCommands, SyncNowAnswersItsResult) {
  add_sale("2025-03-01 10:00:00");
  const Json r = call("sync_now");
  EXPECT_EQ(keys(r), (std::vector<std::string>{"ok", "products", "sales", "cash_sessions",
                                               "cash_movements", "message"}));
  // One sale was added and nothing else, so sales is 1, the other counts are 0 and the message
  // names sales alone.
  EXPECT_EQ(r, Json::parse(R"({"ok":true,"products":0,"sales":1,"cash_sessions":0,)"
                           R"("cash_movements":0,"message":"Se respaldaron 1 venta(s)."})"));
  // A refused upload is still an ok answer at the command level: call() expects a.ok here too, and
  // the failure shows only inside the JSON.
  server.reply("/api/v1/sync", status_reply(500));
  add_sale("2025-03-01 10:01:00");
  EXPECT_EQ(call("sync_now")["message"],
            "No se pudo respaldar ahora, se reintenta después (el servidor respondió 500)");
}

TEST_F(SyncCommands, ADatabaseFailureIsTheCommandsError) {
  {
    // The block ends the life of this connection before the commands open the database for
    // themselves.
    Db d = db();
    d.exec("DROP TABLE cash_movement");
  }
  Dispatcher dispatcher(app);
  const Answer a = dispatcher.call("sync_now", "{}");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.payload, "no such table: cash_movement");
  // Reading the state counts the pending movements, so it needs the dropped table just as a run
  // does.
  const Answer s = dispatcher.call("get_sync_state", "{}");
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.payload, "no such table: cash_movement");
}

TEST_F(SyncCommands, GetSyncStateAnswersNullsForTimesNotYetStored) {
  const Json s = call("get_sync_state");
  EXPECT_EQ(keys(s), (std::vector<std::string>{"enabled", "last_run_at", "last_ok_at", "last_error",
                                               "pending_sales", "pending_sessions",
                                               "pending_movements", "pending_products"}));
  // A time that was not stored is null and not an empty text or a missing key.
  EXPECT_EQ(s, Json::parse(R"({"enabled":false,"last_run_at":null,"last_ok_at":null,)"
                           R"("last_error":null,"pending_sales":0,"pending_sessions":0,)"
                           R"("pending_movements":0,"pending_products":0})"));
}

TEST_F(SyncCommands, ServerStatusAnswersItsRecord) {
  const Json s = call("server_status");
  EXPECT_EQ(keys(s), (std::vector<std::string>{"ok", "host", "url", "latency_ms", "detail",
                                               "technical", "dev"}));
  EXPECT_EQ(s["ok"], true);
  EXPECT_EQ(s["url"], server.base_url() + "/api/health");
  EXPECT_TRUE(s["latency_ms"].is_number_integer());
  EXPECT_EQ(s["dev"], false);
}

TEST_F(SyncCommands, TheProgramsOwnAddressIsTheBuildsConstant) {
  EXPECT_EQ(AppContext{}.server_base_url, kServerBaseUrl);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(std::string(kServerBaseUrl).rfind("https://", 0), 0u);
  // Paths such as /api/health begin with their own slash, so one at the end of the base would
  // double it.
  EXPECT_NE(std::string(kServerBaseUrl).back(), '/');
}

// A test build may be pointed at a loopback test server, and only at one.
TEST_F(SyncCommands, KestoCallOfATestBuildTakesALoopbackServer) {
  add_sale("2025-03-01 10:00:00");
  const std::string base = std::string(KESTO_CALL_BIN) + " --data " + app.data_dir.string();
  // The 2>&1 folds the error stream into the output, so a failed expectation prints what the
  // program complained about.
  const CommandRun ok = run_command(base + " --server " + server.base_url() + " --server-ca " +
                                    server.ca_file().string() + " sync_now 2>&1");
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_NE(ok.output.find("\"sales\":1"), std::string::npos) << ok.output;
  EXPECT_EQ(uploads().size(), 1u);
  // Each address breaks one condition: a host that is not loopback, a path after the port, http in
  // place of https, and a name that merely begins with 127.0.0.1.
  for (const char* url : {"https://api.example.com", "https://127.0.0.1:1/x", "http://127.0.0.1:1",
                          "https://127.0.0.1.example.com:1"}) {
    const CommandRun refused = run_command(base + " --server " + url + " get_sync_state 2>&1");
    EXPECT_EQ(refused.status, 2) << url << ": " << refused.output;
  }
}

}  // namespace
}  // namespace kesto::testing
