/*
 * Runs the register's commands through TempApp and checks both the answers and, over a second
 * connection, the rows they leave. A shift goes open_cash_session, then sales, customer payments
 * and movements, then close_cash_session, which works out the expected cash and stores it with the
 * counted amount and the difference. Only one session may be open at a time, so a test closes one
 * before it opens the next. States that the commands would refuse, such as two open sessions or
 * huge amounts, are written directly with SQL.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "db/cash.h"
#include "db/connection.h"
#include "support/sales_fixture.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto {

using testing::open_args;
using testing::scalar_i64;
using testing::TempApp;

namespace {

// A line without a product, quantity 1, so the price is the whole total and no product has to
// exist first.
Json cash_line(double price) {
  return testing::line(nullptr, "Varios", 1, price);
}

Json close_args(std::int64_t id, double counted, Json notes = nullptr) {
  return Json{{"sessionId", id}, {"input", {{"closing_amount", counted}, {"notes", notes}}}};
}

// Sends the full record, with id and created_at null because both are set when the row is stored,
// whatever is sent.
Json movement(std::int64_t session, const char* type, double amount, const char* reason = "") {
  return Json{{"movement",
               {{"id", nullptr},
                {"session_id", session},
                {"movement_type", type},
                {"amount", amount},
                {"reason", reason},
                {"created_at", nullptr}}}};
}

std::int64_t add_customer(TempApp& t, const char* name) {
  return t.ok("create_customer", {{"customer", {{"name", name}, {"is_active", true}}}})["id"]
      .get<std::int64_t>();
}

}  // namespace

TEST(CashSession, OpenStoresWhatWasCountedAndRefusesASecondOne) {
  TempApp t;
  EXPECT_TRUE(t.ok("get_open_session").is_null());

  const Json s = t.ok("open_cash_session", open_args(-20, ""));  // kept as sent
  EXPECT_EQ(s["opening_amount"], -20.0);
  EXPECT_EQ(s["cashier_name"], "");
  EXPECT_EQ(s["status"], "open");
  for (const char* k : {"closed_at", "closing_amount", "expected_amount", "difference", "notes"})
    EXPECT_TRUE(s[k].is_null()) << k;
  EXPECT_EQ(t.ok("get_open_session"), s);

  Db db = open_db(t.app());
  // A fixed opening time makes the refusal's text, which quotes it, predictable.
  db.exec("UPDATE cash_register_session SET opened_at = '2026-03-01 08:00:00'");
  EXPECT_EQ(t.err("open_cash_session", open_args(100)),
            "Ya hay una caja abierta (desde 2026-03-01 08:00:00)");
  EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM cash_register_session"), 1);

  // Only closed sessions: nothing is open.
  t.ok("close_cash_session", close_args(s["id"], 0));
  EXPECT_TRUE(t.ok("get_open_session").is_null());
  EXPECT_EQ(t.ok("open_cash_session", open_args(0))["opening_amount"], 0.0);
}

// Two programs opening at the same moment: the check and the insert share
// the write lock, so exactly one of them opens.
TEST(CashSession, ConcurrentOpeningsNeverLeaveTwoOpen) {
  TempApp t;
  // A second dispatcher on the same data plays the other program.
  Dispatcher other(t.app());
  for (int round = 0; round < 10; ++round) {
    // Each thread counts itself in and then spins until both have, so the two calls start as close
    // together as possible; without it the first could finish before the second begins.
    std::atomic<int> ready{0};
    Answer a, b;
    auto open_from = [&](Dispatcher& d, Answer& out) {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      out = d.call("open_cash_session", open_args(round).dump());
    };
    std::thread t1(open_from, std::ref(t.dispatcher()), std::ref(a));
    std::thread t2(open_from, std::ref(other), std::ref(b));
    // The answers are written by the threads, so they may only be read after both joins.
    t1.join();
    t2.join();
    // Fails both when the two openings succeed and when neither does.
    ASSERT_NE(a.ok, b.ok) << a.payload << " / " << b.payload;
    const Answer& refused = a.ok ? b : a;
    EXPECT_EQ(refused.payload.rfind("Ya hay una caja abierta (desde ", 0), 0u) << refused.payload;
    Db db = open_db(t.app());
    ASSERT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM cash_register_session WHERE status = 'open'"),
              1);
    const Json open = t.ok("get_open_session");
    // Closing the winner lets the next round start with nothing open.
    t.ok("close_cash_session", close_args(open["id"], 0));
  }
}

// The example shift: every source of cash counted once, everything else not.
TEST(CashSession, ExpectedCashAndCountedClose) {
  TempApp t;
  const auto id = t.ok("open_cash_session", open_args(500))["id"].get<std::int64_t>();
  const auto ana = add_customer(t, "Ana");
  // The sale takes 200 and gives 80 back, so the drawer gains its total of 120, not the amount
  // received.
  t.ok("create_sale", testing::sale("cash", {cash_line(120)}, {{"amount_received", 200}}));
  // For a mixed sale amount_received is the part paid in cash: 100 of the 300 counts.
  t.ok("create_sale", testing::sale("mixed", {cash_line(300)}, {{"amount_received", 100}}));
  t.ok("create_sale", testing::sale("card", {cash_line(80)}));
  const auto cancelled = t.ok("create_sale", testing::sale("cash", {cash_line(50)}))["id"];
  t.ok("cancel_sale", {{"saleId", cancelled}, {"reason", "error"}});
  t.ok("create_sale",
       testing::sale("credit", {cash_line(90)}, {{"customer_id", ana}, {"amount_received", 40}}));
  t.ok("create_sale", testing::sale("credit", {cash_line(10)}, {{"customer_id", ana}}));
  t.ok("create_sale", testing::sale("mixed", {cash_line(15)}));  // no cash part: adds 0
  // Only the 60 paid in cash reaches the drawer; the 25 by card must not show up in the expected
  // amount.
  for (auto [amount, method] : {std::pair{60.0, "cash"}, std::pair{25.0, "card"}}) {
    t.ok("record_customer_payment",
         {{"input", {{"customer_id", ana}, {"amount", amount}, {"payment_method", method}}}});
  }
  t.ok("add_cash_movement", movement(id, "entry", 30, "cambio"));
  t.ok("add_cash_movement", movement(id, "withdrawal", 70, "proveedor"));

  EXPECT_EQ(session_expected_amount(t.app(), id), 780.0);  // 500+120+100+40+60+30-70
  // By method, whole sale totals are summed and not just their cash: mixed is 300 + 15 and credit
  // is 90 + 10.
  const auto by_method = session_sales_by_method(t.app(), id);
  const std::vector<std::pair<std::string, double>> want{
      {"card", 80}, {"cash", 120}, {"credit", 100}, {"mixed", 315}};
  EXPECT_EQ(by_method, want);  // code order, cancelled sale absent

  const Json closed = t.ok("close_cash_session", close_args(id, 775.5, "faltó cambio"));
  EXPECT_EQ(closed["status"], "closed");
  EXPECT_EQ(closed["closing_amount"], 775.5);
  EXPECT_EQ(closed["expected_amount"], 780.0);
  EXPECT_EQ(closed["difference"], -4.5);
  EXPECT_EQ(closed["notes"], "faltó cambio");
  EXPECT_TRUE(closed["closed_at"].is_string());
  EXPECT_EQ(t.ok("get_session_summary", {{"sessionId", id}})["session"], closed);

  EXPECT_EQ(t.err("close_cash_session", close_args(id, 1)), "La caja no existe o ya esta cerrada");
  EXPECT_EQ(t.err("close_cash_session", close_args(999, 1)), "La caja no existe o ya esta cerrada");
  // A closed session recomputes on demand; its stored figures stay.
  t.ok("add_cash_movement", movement(id, "entry", 5));
  // The late entry moves the recomputed figure from 780 to 785, while the record written at
  // closing keeps 780.
  EXPECT_EQ(session_expected_amount(t.app(), id), 785.0);
  EXPECT_EQ(t.ok("get_session_summary", {{"sessionId", id}})["session"]["expected_amount"], 780.0);
  // Called directly rather than through a command, the function reports an unknown session by
  // throwing.
  try {
    session_expected_amount(t.app(), 999);
    FAIL();
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "La caja no existe");
  }
}

TEST(CashSession, RecordsKeepTheirKeyOrder) {
  TempApp t;
  // Walks the object in its own order; ElementsAre is strict about order, so a moved, added or
  // missing key fails.
  auto keys = [](const Json& o) {
    std::vector<std::string> out;
    for (auto it = o.begin(); it != o.end(); ++it) out.push_back(it.key());
    return out;
  };
  const Json s = t.ok("open_cash_session", open_args(1));
  EXPECT_THAT(keys(s), ::testing::ElementsAre("id", "opened_at", "closed_at", "opening_amount",
                                              "closing_amount", "expected_amount", "difference",
                                              "cashier_name", "notes", "status"));
  EXPECT_THAT(
      keys(t.ok("get_session_summary", {{"sessionId", s["id"]}})),
      ::testing::ElementsAre("session", "total_sales_cash", "total_entries", "total_withdrawals",
                             "credit_down_payments", "customer_payments_cash", "movements"));
  t.ok("close_cash_session", close_args(s["id"], 1));
  const Json page = t.ok("list_cash_sessions", {{"page", 1}, {"perPage", 5}});
  EXPECT_THAT(keys(page), ::testing::ElementsAre("items", "total", "page", "per_page"));
  EXPECT_THAT(keys(page["items"][0]),
              ::testing::ElementsAre("id", "cashier_name", "opened_at", "closed_at",
                                     "opening_amount", "closing_amount", "expected_amount",
                                     "difference", "total_sales", "status"));
}

TEST(CashSession, CloseRoundsCountedAmountAndDifference) {
  TempApp t;
  const auto id = t.ok("open_cash_session", open_args(100.004))["id"];
  const Json closed = t.ok("close_cash_session", close_args(id, 100.005));
  EXPECT_EQ(closed["closing_amount"], 100.01);
  EXPECT_EQ(closed["expected_amount"], 100.0);
  // 100.01 - 100.0 in doubles is not exactly 0.01, so this exact comparison holds only if the
  // difference is rounded as well.
  EXPECT_EQ(closed["difference"], 0.01);
  EXPECT_EQ(closed["opening_amount"], 100.004);  // stored as counted at opening

  const auto next = t.ok("open_cash_session", open_args(0))["id"];
  // The refusal must leave the session as it was, so it is still the open one afterwards.
  EXPECT_EQ(t.err("close_cash_session", close_args(next, 1e307)),
            "El monto contado es demasiado grande");
  EXPECT_EQ(t.ok("get_open_session")["id"], next);
}

// A session read that fails is reported, never taken for "no session", and
// two open sessions left by an old database are not chosen between.
TEST(CashSession, ReadFailuresAndTwoOpenSessionsAreReported) {
  TempApp t;
  Db db = open_db(t.app());
  // A blob stays a blob in a text column, so reading the name back as text fails; the status is
  // left to its default, which is open.
  db.exec("INSERT INTO cash_register_session (opening_amount, cashier_name) VALUES (0, x'41')");
  // The engine's complaint about the damaged name, whatever the column's place.
  const auto damaged = ::testing::MatchesRegex(
      "Invalid column type Blob at index: [0-9]+, "
      "name: cashier_name");
  EXPECT_THAT(t.err("get_open_session"), damaged);
  EXPECT_THAT(t.err("create_sale", testing::sale("cash", {cash_line(5)})), damaged);
  EXPECT_THAT(t.err("open_cash_session", open_args(1)), damaged);
  // Even a card payment, which adds no cash, looks up the open session first, and the failed read
  // stops it before a row is written.
  EXPECT_THAT(
      t.err(
          "record_customer_payment",
          {{"input",
            {{"customer_id", add_customer(t, "Ana")}, {"amount", 5}, {"payment_method", "card"}}}}),
      damaged);
  EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM customer_payment"), 0);

  db.exec("DELETE FROM cash_register_session");
  db.exec(
      "INSERT INTO cash_register_session (opened_at, cashier_name) VALUES "
      "('2026-03-01 08:00:00', 'A'), ('2026-03-01 09:00:00', 'B')");
  EXPECT_EQ(t.ok("get_open_session")["cashier_name"], "A");  // the oldest, so it can be closed
  // Reading the session picks the oldest, but a sale will not guess which of the two it belongs
  // to.
  EXPECT_EQ(t.err("create_sale", testing::sale("cash", {cash_line(5)})), kTwoOpenSessions);
  EXPECT_EQ(t.err("open_cash_session", open_args(1)),
            "Ya hay una caja abierta (desde 2026-03-01 08:00:00)");
  EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM sale"), 0);
}

TEST(CashMovement, StoredAsSentOnAnySession) {
  TempApp t;
  const auto id = t.ok("open_cash_session", open_args(100))["id"].get<std::int64_t>();
  Json in = movement(id, "entry", 50, "cambio");
  in["movement"]["created_at"] = "2020-01-01 00:00:00";  // dropped
  in["movement"]["id"] = 77;                             // ignored
  const Json m = t.ok("add_cash_movement", in);
  // The answer echoes what was sent with the new id; created_at stays null here although the row
  // gets a time, which the summary shows below.
  EXPECT_EQ(m, (Json{{"id", 1},
                     {"session_id", id},
                     {"movement_type", "entry"},
                     {"amount", 50.0},
                     {"reason", "cambio"},
                     {"created_at", nullptr}}));
  Db db = open_db(t.app());
  EXPECT_EQ(scalar_i64(db,
                       "SELECT COUNT(*) FROM cash_movement WHERE id = 1 AND type = 'entry' "
                       "AND cashier_name = '' AND user_id IS NULL"),
            1);
  // Zero and negative amounts, and a closed session, are stored as sent.
  t.ok("add_cash_movement", movement(id, "withdrawal", 0));
  t.ok("add_cash_movement", movement(id, "withdrawal", -10));
  // A negative withdrawal adds to the cash: 100 + 50 - 0 - (-10) gives the 160 counted here.
  t.ok("close_cash_session", close_args(id, 160));
  t.ok("add_cash_movement", movement(id, "entry", 1, "tarde"));
  const Json summary = t.ok("get_session_summary", {{"sessionId", id}});
  // 50 before closing and 1 after: the totals are summed afresh, while expected_amount stays at
  // the 160 stored on closing.
  EXPECT_EQ(summary["total_entries"], 51.0);
  EXPECT_EQ(summary["total_withdrawals"], -10.0);
  EXPECT_EQ(summary["session"]["expected_amount"], 160.0);
  ASSERT_EQ(summary["movements"].size(), 4u);
  EXPECT_EQ(summary["movements"][3]["reason"], "tarde");
  EXPECT_TRUE(summary["movements"][0]["created_at"].is_string());

  // An unknown session and an unknown type are both left to the table's own constraints, so the
  // engine's text is the answer.
  EXPECT_EQ(t.err("add_cash_movement", movement(999, "entry", 1)), "FOREIGN KEY constraint failed");
  EXPECT_EQ(t.err("add_cash_movement", movement(id, "loan", 1)).rfind("CHECK constraint failed", 0),
            0u);
  // Four rows were accepted above; neither refused movement added a fifth.
  EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM cash_movement"), 4);
}

TEST(SessionSummary, SumsEachSourceOfCash) {
  TempApp t;
  const auto id = t.ok("open_cash_session", open_args(0))["id"];
  // With no rows to add up, each total must be 0 and not null, and the list empty.
  const Json empty = t.ok("get_session_summary", {{"sessionId", id}});
  for (const char* k : {"total_sales_cash", "total_entries", "total_withdrawals",
                        "credit_down_payments", "customer_payments_cash"})
    EXPECT_EQ(empty[k], 0.0) << k;
  EXPECT_EQ(empty["movements"], Json::array());

  t.ok("create_sale", testing::sale("cash", {cash_line(120)}, {{"amount_received", 200}}));
  t.ok("create_sale", testing::sale("mixed", {cash_line(300)}, {{"amount_received", 100}}));
  EXPECT_EQ(t.ok("get_session_summary", {{"sessionId", id}})["total_sales_cash"], 220.0);
  EXPECT_EQ(t.err("get_session_summary", {{"sessionId", 999}}), "Query returned no rows");
}

TEST(CashSessionList, ClosedSessionsNewestFirstWithSafePaging) {
  TempApp t;
  std::vector<Json> ids;
  for (int i = 0; i < 3; ++i) {
    const auto id = t.ok("open_cash_session", open_args(i))["id"];
    ids.push_back(id);
    // Sales of 10, 11 and 12 tell the sessions apart in total_sales.
    const auto sale = t.ok("create_sale", testing::sale("card", {cash_line(10 + i)}))["id"];
    if (i == 1) t.ok("cancel_sale", {{"saleId", sale}, {"reason", "x"}});
    t.ok("close_cash_session", close_args(id, 0));
    Db db = open_db(t.app());
    // Sessions opened within the same second would tie, so each gets its own day and the last id
    // is the newest.
    db.prepare("UPDATE cash_register_session SET opened_at = ?1 WHERE id = ?2")
        .bind_all("2026-03-0" + std::to_string(i + 1) + " 08:00:00", id.get<std::int64_t>())
        .run();
  }
  t.ok("open_cash_session", open_args(0));  // open: neither listed nor counted

  const Json page = t.ok("list_cash_sessions", {{"page", 1}, {"perPage", 2}});
  EXPECT_EQ(page["total"], 3);
  ASSERT_EQ(page["items"].size(), 2u);
  EXPECT_EQ(page["items"][0]["id"], ids[2]);
  EXPECT_EQ(page["items"][0]["total_sales"], 12.0);
  EXPECT_EQ(page["items"][1]["total_sales"], 0.0);  // its only sale was cancelled
  EXPECT_EQ(page["items"][1]["status"], "closed");
  EXPECT_EQ(t.ok("list_cash_sessions", {{"page", 2}, {"perPage", 2}})["items"][0]["id"], ids[0]);
  // Page 0 is read as the first page, while a page size of 0 gives no items.
  EXPECT_EQ(t.ok("list_cash_sessions", {{"page", 0}, {"perPage", 2}})["items"], page["items"]);
  EXPECT_EQ(t.ok("list_cash_sessions", {{"page", 1}, {"perPage", 0}})["items"], Json::array());

  // Extreme values neither crash nor wrap around.
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t page, per_page;
    std::size_t items;
  };
  // A page below 1 acts as the first, and a negative size lists everything even when the page is
  // not the first. With max and max the offset does not fit in 64 bits, yet the answer must be an
  // empty page and not wrap back to the start.
  for (const Case& c : {Case{max, 50, 0}, Case{min, 50, 3}, Case{max, max, 0}, Case{min, max, 3},
                        Case{2, min, 3}, Case{max, -1, 3}}) {
    const Json r = t.ok("list_cash_sessions", {{"page", c.page}, {"perPage", c.per_page}});
    EXPECT_EQ(r["items"].size(), c.items) << c.page << " " << c.per_page;
    // The page comes back as sent, not as corrected.
    EXPECT_EQ(r["page"], c.page);
    EXPECT_EQ(r["total"], 3);
  }
}

}  // namespace kesto

namespace kesto {

// No amount is stored whose sums could overflow; and a register holding
// such amounts from before (stored by an older version) can still be
// closed, its expected cash and difference left unknown, so that the next
// one can be opened.
TEST(CashSession, AmountsThatWouldOverflowAreRefusedAndARegisterAlwaysCloses) {
  TempApp t;
  EXPECT_EQ(t.err("open_cash_session", open_args(1.79e308)),
            "El monto inicial es demasiado grande");
  // The limit is on the size of the number, whatever its sign; 1e12 is still accepted.
  EXPECT_EQ(t.err("open_cash_session", open_args(-2e12)), "El monto inicial es demasiado grande");
  const std::int64_t id = t.ok("open_cash_session", open_args(1e12))["id"].get<std::int64_t>();
  // Hides the file's movement helper, and leaves out id and created_at, which need not be sent.
  const auto movement = [&](const char* type, double amount) {
    return Json{
        {"movement",
         {{"session_id", id}, {"movement_type", type}, {"amount", amount}, {"reason", "x"}}}};
  };
  EXPECT_EQ(t.err("add_cash_movement", movement("entry", 1e308)), "El monto es demasiado grande");
  EXPECT_EQ(t.err("close_cash_session",
                  {{"sessionId", id}, {"input", {{"closing_amount", 1e13}, {"notes", nullptr}}}}),
            "El monto contado es demasiado grande");
  {
    Db db = open_db(t.app());
    EXPECT_EQ(scalar_i64(db, "SELECT count(*) FROM cash_movement"), 0);
  }
  {
    // What an older version let through: inf - inf, which the engine sums
    // to null.
    Db db = open_db(t.app());
    // One amount of 1e308 is still finite; two of each type are needed, since 1e308 + 1e308 passes
    // the largest double of about 1.8e308 and each sum becomes infinite.
    for (const char* type : {"entry", "entry", "withdrawal", "withdrawal"})
      db.prepare(
            "INSERT INTO cash_movement (session_id, type, amount, reason) VALUES (?1, ?2, ?3, 'x')")
          .bind_all(id, type, 1e308)
          .run();
  }
  const Json closed =
      t.ok("close_cash_session",
           {{"sessionId", id}, {"input", {{"closing_amount", 500}, {"notes", nullptr}}}});
  EXPECT_EQ(closed["status"], "closed");
  EXPECT_EQ(closed["closing_amount"], 500.0);
  // The counted 500 is kept, but without an expected amount there is nothing to subtract from it,
  // so the difference is null too.
  EXPECT_TRUE(closed["expected_amount"].is_null());
  EXPECT_TRUE(closed["difference"].is_null());
  EXPECT_EQ(t.ok("open_cash_session", open_args(100))["status"], "open");
}

}  // namespace kesto
