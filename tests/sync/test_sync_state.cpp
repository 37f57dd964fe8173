// The backup tab's state and the automatic tick.
#include <gtest/gtest.h>

#include "sync/sync_state.h"
#include "sync_fixture.h"

namespace kesto::testing {
namespace {

// Checks what the backup tab is told and when the automatic tick starts a run. The state is made
// of the stored settings plus counts of the rows the next run would send, so the tests change rows
// or settings, run a synchronisation and read the state again. The tick tests pass the clock in as
// Unix seconds and count the uploads to see whether a run took place. sync.last_auto_at links one
// tick to the next.
class SyncStateTest : public SyncTest {};

TEST_F(SyncStateTest, AFreshShopCountsEverythingAsPending) {
  for (int i = 0; i < 10; ++i) add_product("P" + std::to_string(i), "2025-03-01 09:00:00");
  const std::int64_t s = add_session("2025-03-01 08:00:00", false);
  for (int i = 0; i < 5; ++i) add_sale("2025-03-01 10:00:00");
  add_movement(s, "2025-03-01 11:00:00");
  add_movement(s, "2025-03-01 12:00:00");
  const SyncState st = get_sync_state(app);
  EXPECT_FALSE(st.enabled);
  EXPECT_FALSE(st.last_run_at || st.last_ok_at || st.last_error);
  EXPECT_EQ(st.pending_products, 10);
  EXPECT_EQ(st.pending_sales, 5);
  EXPECT_EQ(st.pending_sessions, 1);
  EXPECT_EQ(st.pending_movements, 2);

  set("sync.share_catalog", "0");
  // With sharing off the next run would send no products, so none are pending although the ten
  // rows are still there.
  EXPECT_EQ(get_sync_state(app).pending_products, 0);
  set("sync.enabled", "1");
  EXPECT_TRUE(get_sync_state(app).enabled);
}

TEST_F(SyncStateTest, AfterARunOnlyWhatTheNextRunWouldSendIsPending) {
  add_sales(3, "2025-03-01 10:00:00");
  const std::int64_t open = add_session("2025-03-01 08:00:00", false);
  SyncOptions at;
  at.now = "2025-03-01 12:00:00";
  ASSERT_TRUE(run_sync(app, at).ok);
  SyncState st = get_sync_state(app);
  EXPECT_EQ(st.last_error, std::nullopt);  // stored empty, read as none
  EXPECT_EQ(st.last_ok_at, "2025-03-01 12:00:00");
  EXPECT_EQ(st.last_run_at, "2025-03-01 12:00:00");
  EXPECT_EQ(st.pending_sales, 0);
  EXPECT_EQ(st.pending_sessions, 1);  // the open session goes again
  (void)open;

  // A sale already uploaded counts again once it is cancelled; the new sale below makes two.
  cancel_sale(2, "2025-03-01 13:00:00");
  EXPECT_EQ(get_sync_state(app).pending_sales, 1);
  add_sale("2025-03-01 13:05:00");
  EXPECT_EQ(get_sync_state(app).pending_sales, 2);

  server.reply("/api/v1/sync", status_reply(503));
  at.now = "2025-03-01 14:00:00";
  const SyncResult failed = run_sync(app, at);
  st = get_sync_state(app);
  EXPECT_EQ(st.last_error, failed.message);
  // The failed run at 14:00 moves last_run_at but leaves the last good time at 12:00.
  EXPECT_EQ(st.last_ok_at, "2025-03-01 12:00:00");
  EXPECT_EQ(st.last_run_at, "2025-03-01 14:00:00");
}

TEST_F(SyncStateTest, ACountThatFailsIsAnError) {
  {
    Db d = db();
    d.exec("DROP TABLE cash_movement");
  }
  try {
    get_sync_state(app);
    FAIL() << "expected an error";
  } catch (const DbError& e) {
    EXPECT_EQ(std::string(e.what()), "no such table: cash_movement");
  }
}

// The whole text must be digits, with at most a plus in front; a space, a minus or letters give 0.
// The largest 64-bit value is still read, and one more gives 0 instead of wrapping round.
TEST_F(SyncStateTest, UnixSecondsAreReadAsStored) {
  struct Case {
    const char* text;
    std::uint64_t value;
  } cases[] = {
      {"1700000000", 1700000000},
      {"+42", 42},
      {"0", 0},
      {"", 0},
      {"+", 0},
      {" 42", 0},
      {"42 ", 0},
      {"-5", 0},
      {"abc", 0},
      {"18446744073709551615", 18446744073709551615ULL},
      {"18446744073709551616", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_unix_seconds(c.text), c.value) << c.text;
}

class AutoTick : public SyncTest {
 protected:
  // One sale is waiting from the start, so a tick that starts a run shows up as an upload.
  AutoTick() {
    set("sync.enabled", "1");
    add_sale("2025-03-01 10:00:00");
  }
  void tick(std::uint64_t now) { auto_sync_tick(app, {}, now); }
};

TEST_F(AutoTick, NothingRunsWhileSynchronisationIsOff) {
  set("sync.enabled", "0");
  tick(1'000'000);
  EXPECT_TRUE(uploads().empty());
  EXPECT_FALSE(setting("sync.last_auto_at").has_value());
}

TEST_F(AutoTick, ARunStartsOnceTheIntervalHasPassed) {
  tick(1'000'000);  // never ran: last is 0
  EXPECT_EQ(uploads().size(), 1u);
  EXPECT_EQ(setting("sync.last_auto_at"), "1000000");
  add_sale("2025-03-01 10:05:00");
  // One second short: 899 of the 900 seconds.
  tick(1'000'000 + 15 * 60 - 1);  // the default 15 minutes not yet passed
  EXPECT_EQ(uploads().size(), 1u);
  tick(1'000'000 + 15 * 60);
  EXPECT_EQ(uploads().size(), 2u);
}

TEST_F(AutoTick, ATimeInTheFutureWaitsAndLettersDoNot) {
  set("sync.last_auto_at", "2000000");
  // The stored time lies a million seconds ahead. An unsigned subtraction would wrap to a huge
  // elapsed time and start a run at once.
  tick(1'000'000);
  EXPECT_TRUE(uploads().empty());
  set("sync.last_auto_at", "mañana");
  // A text that is no number counts as no earlier run, so the tick does not wait.
  tick(1'000'000);
  EXPECT_EQ(uploads().size(), 1u);
}

TEST_F(AutoTick, AnIntervalBelowOneMinuteIsOneMinute) {
  set("sync.interval_minutes", "0");
  tick(1'000'000);
  add_sale("2025-03-01 10:05:00");
  // After 59 seconds nothing may start, though the setting says 0; at 60 the run comes.
  tick(1'000'059);
  EXPECT_EQ(uploads().size(), 1u);
  tick(1'000'060);
  EXPECT_EQ(uploads().size(), 2u);
  set("sync.interval_minutes", "-7");
  add_sale("2025-03-01 10:06:00");
  // Exactly 60 seconds after the last run, so a negative setting is also raised to one minute.
  tick(1'000'120);
  EXPECT_EQ(uploads().size(), 3u);
}

TEST_F(AutoTick, AHugeIntervalNeverComes) {
  set("sync.interval_minutes", "9223372036854775807");
  set("sync.last_auto_at", "1");
  // The interval in seconds does not fit in 64 bits. Wrapped, it would be 18446744073709551556,
  // less than the 18446744073709551614 seconds elapsed here, and a run would start.
  tick(18446744073709551615ULL);
  EXPECT_TRUE(uploads().empty());
}

TEST_F(AutoTick, AFailedRunStillWaitsAWholeIntervalAndLeavesItsError) {
  server.reply("/api/v1/sync", status_reply(500));
  tick(1'000'000);
  // The time is stored although the run failed. Without it the tick 100 seconds later would try
  // again, not wait out the 900.
  EXPECT_EQ(setting("sync.last_auto_at"), "1000000");
  EXPECT_EQ(setting("sync.last_error"),
            "No se pudo respaldar ahora, se reintenta después (el servidor respondió 500)");
  tick(1'000'100);
  EXPECT_EQ(uploads().size(), 1u);
}

}  // namespace
}  // namespace kesto::testing
