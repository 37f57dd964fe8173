/*
 * Sends commands by name through the dispatcher of a temporary app and checks the answers: which
 * names are found, which errors stop a command before it changes data, and that each call is
 * answered once even from several threads. Every test that needs an app makes its own, so stored
 * data does not pass from one to another. The worker pool is tried alone with tasks that wait for
 * each other, and the command-line program is run as a real process, with a single command and
 * with a stream of them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <thread>

#include "bridge/command_table.h"
#include "bridge/worker_pool.h"
#include "support/process.h"
#include "support/temp_app.h"

namespace kesto {

using testing::TempApp;

TEST(Dispatcher, NamesMatchWholeAndCaseSensitive) {
  TempApp t;
  for (const char* name : {"Get_store", "get_stor", "get_storee", "get_store ", " get_store", ""}) {
    EXPECT_EQ(t.err(name), std::string("Command ") + name + " not found");
  }
  // The exact name does run; null is the answer while no store has been saved.
  EXPECT_TRUE(t.ok("get_store").is_null());
}

TEST(Dispatcher, TableNamesAreUniqueSnakeCase) {
  std::set<std::string_view> seen;
  for (const Command& c : all_commands()) {
    // insert reports false in second when the name is already in the set, which is how a duplicate
    // shows.
    EXPECT_TRUE(seen.insert(c.name).second) << c.name;
    for (char ch : c.name) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || ch == '_') << c.name;
    // Compares addresses, so the lookup must return this very entry; the loop has to take c by
    // reference for that.
    EXPECT_EQ(find_command(c.name), &c);
  }
}

TEST(Dispatcher, ArgumentErrorsStopBeforeTheBody) {
  TempApp t;
  EXPECT_EQ(
      t.err("save_store"),
      "invalid args `store` for command `save_store`: command save_store missing required key "
      "store");
  EXPECT_NE(t.err_raw("save_store", "{not json").find("parse error"), std::string::npos);
  // Still null after the two refused calls, so neither of them saved anything.
  EXPECT_TRUE(t.ok("get_store").is_null());
  // A payload that is not an object reads like one without keys.
  EXPECT_EQ(
      t.err_raw("save_store", "[1, 2]"),
      "invalid args `store` for command `save_store`: command save_store missing required key "
      "store");
}

TEST(Dispatcher, UnknownNameIsNotHandledByTheTable) {
  TempApp t;
  int answers = 0;
  // dispatch_command returns false and leaves the callback uncalled, so a caller can still give
  // the answer itself; dispatch, below, turns the same case into one "not found" answer.
  EXPECT_FALSE(t.dispatcher().dispatch_command("no_such", "{}", [&](Answer) { ++answers; }));
  EXPECT_EQ(answers, 0);
  t.dispatcher().dispatch("no_such", "{}", [&](Answer a) {
    ++answers;
    EXPECT_EQ(a.payload, "Command no_such not found");
  });
  EXPECT_EQ(answers, 1);
}

TEST(Dispatcher, ConcurrentCallersEachGetOneAnswer) {
  TempApp t;
  constexpr int kThreads = 8, kCalls = 25;
  // Atomic because the callbacks count from several threads at once.
  std::atomic<int> answers{0}, failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // i is captured by value since the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      for (int n = 0; n < kCalls; ++n) {
        const Json store = {{"store",
                             {{"name", "T" + std::to_string(i)},
                              {"address", ""},
                              {"phone", ""},
                              {"owner_name", ""}}}};
        t.dispatcher().dispatch("save_store", store.dump(), [&](Answer a) {
          ++answers;
          if (!a.ok) ++failures;
        });
      }
    });
  }
  for (auto& th : threads) th.join();
  // Read straight after the joins, so 8 × 25 = 200 holds only if each answer arrived before its
  // thread ended.
  EXPECT_EQ(answers, kThreads * kCalls);
  EXPECT_EQ(failures, 0);
  // The 200 saves above each took an id, so the next one must get 201.
  EXPECT_EQ(
      t.ok("save_store",
           {{"store", {{"name", "x"}, {"address", ""}, {"phone", ""}, {"owner_name", ""}}}})["id"],
      kThreads * kCalls + 1);
}

// Asynchronous commands must each start at once: a pool that queued the
// third call behind two blocked ones would never let them meet here.
TEST(WorkerPool, RunsBlockedTasksSideBySide) {
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  constexpr int kTasks = 12;
  // Declared before the pool, like the mutex and the condition variable, so that all of them
  // outlive the tasks that refer to them.
  std::atomic<int> done{0};
  {
    WorkerPool pool(64);
    for (int i = 0; i < kTasks; ++i) {
      pool.submit([&] {
        std::unique_lock lock(m);
        ++arrived;
        cv.notify_all();
        // The last task to arrive finds the condition already true and does not wait. The time
        // limit turns a pool that queues tasks into a failed count instead of a test that hangs.
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return arrived == kTasks; });
        if (arrived == kTasks) ++done;
      });
    }
  }
  // Read without a lock or wait, which relies on the pool's destructor having finished its tasks
  // at the end of the block above.
  EXPECT_EQ(done, kTasks);
}

TEST(KestoCall, RunsOneCommandOrAStream) {
  const auto dir = testing::make_temp_dir("call");
  const std::string bin = KESTO_CALL_BIN;
  const std::string data = (dir / "data").string();
  auto run = [](const std::string& cmd) {
    const testing::CommandRun r = testing::run_command(cmd);
    return std::make_pair(r.status, r.output);
  };
  auto [code, out] = run(bin + " --data " + data + " get_store");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "null\n");
  // The first command's normal output is dropped and its error output kept, so the expected text
  // also shows that an unneeded key causes no complaint. The status is that of the last command,
  // the unknown one.
  std::tie(code, out) = run(bin + " --data " + data + " get_store '{\"x\":1}' 2>&1 >/dev/null; " +
                            bin + " --data " + data + " nope 2>&1");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "Command nope not found\n");
  // With "-" the commands come from standard input, one per line, and the arguments may be left
  // out. The second line reads what the first one saved, and the failed third line leaves the exit
  // status at 0.
  std::tie(code, out) =
      run("printf '%s\\n' 'save_store {\"store\":{\"name\":\"La "
          "Esquina\",\"address\":\"\",\"phone\":\"\","
          "\"owner_name\":\"\"}}' 'get_store' 'no_such_command {}' | " +
          bin + " --data " + data + " -");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(
      out,
      "{\"ok\":true,\"value\":{\"id\":1,\"name\":\"La Esquina\",\"address\":\"\",\"phone\":\"\","
      "\"owner_name\":\"\"}}\n"
      "{\"ok\":true,\"value\":{\"id\":1,\"name\":\"La Esquina\",\"address\":\"\",\"phone\":\"\","
      "\"owner_name\":\"\"}}\n"
      "{\"ok\":false,\"error\":\"Command no_such_command not found\"}\n");
  // Bytes that are not UTF-8, in a name or in the arguments: each line gets
  // its own answer and the stream goes on.
  std::tie(code, out) =
      run("printf 'get_\\377store {}\\nget_store {\"x\":\"\\377\"}\\nusers_configured\\n' | " +
          bin + " --data " + data + " -");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out,
            "{\"ok\":false,\"error\":\"Command get_\xEF\xBF\xBDstore not found\"}\n"
            "{\"ok\":false,\"error\":\"[json.exception.parse_error.101] parse error at line 1, "
            "column 7: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
            "last read: '\\\"\xEF\xBF\xBD'\"}\n"
            "{\"ok\":true,\"value\":false}\n");
  std::filesystem::remove_all(dir);
}

}  // namespace kesto
