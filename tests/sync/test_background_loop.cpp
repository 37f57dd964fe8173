// The background thread: its first cycle at once (or after a first delay),
// its wait cut short by stop(), and an upload in flight ended when the program closes.
#include <gtest/gtest.h>

#include <thread>

#include "common/background_loop.h"
#include "sync/background_exchange.h"
#include "sync/sync_run.h"
#include "sync_fixture.h"

namespace kesto::testing {
namespace {

using namespace std::chrono_literals;

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds within = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return pred();
}

TEST(BackgroundLoop, TheFirstCycleRunsAtOnceAndStopDoesNotWaitForTheNext) {
  std::atomic<int> runs{0};
  BackgroundLoop loop({[&](const std::atomic<bool>&) { ++runs; }}, std::chrono::hours(1));
  loop.start();
  EXPECT_TRUE(eventually([&] { return runs.load() == 1; }));
  const auto t0 = std::chrono::steady_clock::now();
  loop.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  EXPECT_EQ(runs.load(), 1);
  loop.stop();  // twice is harmless
}

// A first delay holds the first cycle back, and stop() cuts it short with
// no cycle run.
TEST(BackgroundLoop, AFirstDelayHoldsTheFirstCycleAndStopCutsItShort) {
  std::atomic<std::chrono::steady_clock::time_point::rep> first_run{0};
  const auto started = std::chrono::steady_clock::now();
  {
    BackgroundLoop loop({[&](const std::atomic<bool>&) {
                          if (first_run.load() == 0)
                            first_run = std::chrono::steady_clock::now().time_since_epoch().count();
                        }},
                        1h, 50ms);
    loop.start();
    EXPECT_TRUE(eventually([&] { return first_run.load() != 0; }));
  }
  const std::chrono::steady_clock::time_point ran{
      std::chrono::steady_clock::duration(first_run.load())};
  EXPECT_GE(ran - started, 50ms);

  BackgroundLoop held({[](const std::atomic<bool>&) {}}, 1ms, 1h);
  held.start();
  const auto t0 = std::chrono::steady_clock::now();
  held.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  EXPECT_EQ(held.cycles(), 0);
}

TEST(BackgroundLoop, CyclesRepeatAndAFailingStepDoesNotEndThem) {
  std::atomic<int> after{0};
  BackgroundLoop loop({[](const std::atomic<bool>&) { throw std::runtime_error("falla"); },
                       [&](const std::atomic<bool>&) { ++after; }},
                      10ms);
  loop.start();
  EXPECT_TRUE(eventually([&] { return after.load() >= 3; }));
  loop.stop();
  EXPECT_GE(loop.cycles(), 3);
}

TEST(BackgroundLoop, NoStepRunsOnceStopHasReturned) {
  std::atomic<int> runs{0};
  {
    BackgroundLoop loop({[&](const std::atomic<bool>& stop) {
                          ++runs;
                          while (!stop.load()) std::this_thread::sleep_for(1ms);
                        }},
                        1ms);
    loop.start();
    EXPECT_TRUE(eventually([&] { return runs.load() == 1; }));
  }  // the destructor stops and joins
  const int seen = runs.load();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(runs.load(), seen);
}

class ProgramLoop : public SyncTest {};

TEST_F(ProgramLoop, TheLoopUploadsByItselfAndClosingCutsAnUploadShort) {
  set("sync.enabled", "1");
  add_sale("2025-03-01 10:00:00");
  {
    auto loop = make_background_loop(app);
    loop->start();
    EXPECT_TRUE(eventually([&] { return setting("sync.last_ok_at").has_value(); }));
    loop->stop();
  }
  EXPECT_EQ(uploads().size(), 1u);

  // A slow server: the loop is stopped while it waits for the reply.
  ScriptedReply slow = status_reply(200);
  slow.delay = 30s;
  server.reply("/api/v1/sync", slow);
  set("sync.last_auto_at", "0");
  add_sale("2025-03-01 10:05:00");
  auto loop = make_background_loop(app);
  loop->start();
  ASSERT_TRUE(eventually([&] { return uploads().size() == 2; }));
  const auto t0 = std::chrono::steady_clock::now();
  loop->stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
  Db d = db();
  EXPECT_EQ(read_int_setting(d, "sync.cursor.sale_id", 0), 1);  // the cut pass stored nothing
  EXPECT_EQ(get_setting(d, "sync.last_error"), "");
}

}  // namespace
}  // namespace kesto::testing
