// The synchronisation run against the scripted loopback server: passes,
// cursors, what is sent again, and how each failure ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/sql.h"
#include "sync/server_texts.h"
#include "sync/sync_run.h"
#include "sync/sync_state.h"
#include "sync_fixture.h"

namespace kesto::testing {
namespace {

// Drives whole synchronisation runs against a scripted loopback server and checks three things
// after each: the result returned, the bodies the server recorded, and the cursors and times left
// in app_setting. A run reads rows beyond its cursors in passes, uploads each pass, and moves the
// cursors when the server accepts it, so a later run resumes where the last accepted pass ended.
// Tests therefore often run twice, the second time to show that nothing is repeated or lost. The
// recorded requests build up over a test unless it clears them, which matters when an upload is
// picked by index.
class SyncRun : public SyncTest {
 protected:
  SyncResult run(SyncOptions options = {}) { return run_sync(app, options); }
  // A run that starts at a given local time, so rows and runs come in a
  // known order.
  SyncResult run_at(const std::string& now) {
    SyncOptions options;
    options.now = now;
    return run_sync(app, options);
  }

  std::int64_t cursor(const char* key) {
    Db d = db();
    // A missing key reads as 0, so an expected 0 means that no cursor was stored or that it still
    // stands at the start.
    return read_int_setting(d, key, 0);
  }

  // Every sale of every upload, as (sourceId, status), in order.
  std::vector<std::pair<std::int64_t, std::string>> sent_sales() const {
    std::vector<std::pair<std::int64_t, std::string>> out;
    for (const RecordedRequest& r : uploads()) {
      const Json body = Json::parse(r.body);
      // An upload leaves out the kinds of row it has nothing of, so the key may be absent.
      if (!body.contains("sales")) continue;
      for (const Json& s : body["sales"])
        out.emplace_back(s["sourceId"].get<std::int64_t>(), s["status"].get<std::string>());
    }
    return out;
  }
};

TEST_F(SyncRun, NothingNewMakesNoRequestAndEndsWell) {
  const SyncResult r = run();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.products + r.sales + r.cash_sessions + r.cash_movements, 0);
  EXPECT_EQ(r.message, "Todo estaba respaldado.");
  EXPECT_TRUE(uploads().empty());
  // An empty text differs from a missing value here: a run that ends well writes the error as
  // empty, while a run that did not get that far leaves no row.
  EXPECT_EQ(setting("sync.last_error"), "");
  ASSERT_TRUE(setting("sync.last_ok_at").has_value());
  // Both times come from the one run, so a run that ends well stores the same text in each.
  EXPECT_EQ(setting("sync.last_ok_at"), setting("sync.last_run_at"));
  EXPECT_EQ(setting("sync.last_run_at")->size(), 19u);  // 2025-03-01 10:22:05
}

TEST_F(SyncRun, FourHundredFiftySalesGoInPassesOf200_200_50) {
  add_sales(450, "2025-03-01 10:00:00");
  const SyncResult r = run();
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.sales, 450);
  EXPECT_EQ(r.message, "Se respaldaron 450 venta(s).");
  ASSERT_EQ(uploads().size(), 3u);
  const std::size_t sizes[] = {200, 200, 50};
  // The expected id carries on from one upload to the next, so the loop proves that ids 1 to 450
  // arrive in order, with no gap or repeat at the edges of the passes.
  std::int64_t next = 1;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto ids = source_ids(upload_body(i), "sales");
    ASSERT_EQ(ids.size(), sizes[i]);
    for (std::int64_t id : ids) EXPECT_EQ(id, next++);
  }
  EXPECT_EQ(cursor("sync.cursor.sale_id"), 450);
  // The next run has nothing to send.
  server.clear_requests();
  EXPECT_EQ(run().message, "Todo estaba respaldado.");
  EXPECT_TRUE(uploads().empty());
}

TEST_F(SyncRun, OnePassJoinsThePiecesOfItsMessage) {
  for (int i = 0; i < 3; ++i) add_product("Producto " + std::to_string(i), "2025-03-01 09:00:00");
  add_sale("2025-03-01 10:00:00");
  add_sale("2025-03-01 10:05:00");
  const std::int64_t s = add_session("2025-03-01 08:00:00", true);
  add_movement(s, "2025-03-01 09:30:00");
  const SyncResult r = run();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message,
            "Se respaldaron 3 producto(s), 2 venta(s), 1 corte(s) de caja, 1 movimiento(s) de "
            "efectivo.");
  // All four kinds fit in a single pass, so one request carries them together.
  EXPECT_EQ(uploads().size(), 1u);
  EXPECT_EQ((std::vector<std::int64_t>{r.products, r.sales, r.cash_sessions, r.cash_movements}),
            (std::vector<std::int64_t>{3, 2, 1, 1}));
}

TEST_F(SyncRun, AFailedSecondPassKeepsTheFirstPassCursorsAndCountsNothing) {
  add_sales(450, "2025-03-01 10:00:00");
  // The first 200 sales are accepted and the second page is refused.
  server.script("/api/v1/sync", {status_reply(200), status_reply(500)});
  const SyncResult r = run();
  EXPECT_FALSE(r.ok);
  // The result reports 0 although 200 sales did reach the server; only the cursor below tells of
  // the accepted pass.
  EXPECT_EQ(r.sales, 0);
  EXPECT_EQ(r.message,
            "No se pudo respaldar ahora, se reintenta después (el servidor respondió 500)");
  EXPECT_EQ(setting("sync.last_error"), r.message);
  EXPECT_FALSE(setting("sync.last_ok_at").has_value());
  // The cursor is stored after each accepted pass and not at the end of the run. If it waited for
  // the end, the next run would send sales 1 to 200 again.
  EXPECT_EQ(cursor("sync.cursor.sale_id"), 200);

  server.script("/api/v1/sync", {status_reply(200)});
  server.clear_requests();
  const SyncResult again = run();
  EXPECT_TRUE(again.ok);
  // 450 less the 200 already accepted leaves 250, beginning with sale 201.
  EXPECT_EQ(again.sales, 250);
  EXPECT_EQ(source_ids(upload_body(0), "sales").front(), 201);
  EXPECT_EQ(setting("sync.last_error"), "");
}

TEST_F(SyncRun, TheLimitOfFiftyPassesLeavesTheRestForTheNextRun) {
  // 50 passes of 200 rows make 10,000, so these sales are 50 more than one run can carry.
  add_sales(10'050, "2025-03-01 10:00:00");
  const SyncResult r = run();
  // Reaching the limit is not a failure: the run ends well, and the cursor at 10,000 lets the next
  // run take the last 50.
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.sales, 10'000);
  EXPECT_EQ(uploads().size(), 50u);
  EXPECT_EQ(cursor("sync.cursor.sale_id"), 10'000);
  server.clear_requests();
  EXPECT_EQ(run().sales, 50);
}

TEST_F(SyncRun, ASaleCancelledAfterItsUploadIsSentAgainWithTheSameUid) {
  const std::int64_t id = add_sale("2025-03-01 10:22:05", 2);
  run_at("2025-03-01 11:00:00");
  ASSERT_EQ(uploads().size(), 1u);
  const Json first = upload_body(0)["sales"][0];
  // The uid is made of the row's id and its creation time. Neither changes on cancelling, which is
  // what makes the second upload recognisable as the same sale.
  EXPECT_EQ(first["uid"], std::to_string(id) + ":2025-03-01 10:22:05");
  EXPECT_EQ(first["status"], "completed");

  cancel_sale(id, "2025-03-02 09:00:00");
  const SyncResult r = run_at("2025-03-02 10:00:00");
  EXPECT_EQ(r.sales, 1);
  ASSERT_EQ(uploads().size(), 2u);
  const Json again = upload_body(1)["sales"][0];
  EXPECT_EQ(again["uid"], first["uid"]);
  EXPECT_EQ(again["status"], "cancelled");
  EXPECT_EQ(again["cancelReason"], "error");
  // A cancelled sale goes out whole, with its two lines, and not as a bare change of status.
  EXPECT_EQ(again["items"].size(), 2u);

  // Sent once: the cursor has passed it.
  EXPECT_EQ(run_at("2025-03-02 10:05:00").message, "Todo estaba respaldado.");
  EXPECT_EQ(uploads().size(), 2u);
}

TEST_F(SyncRun, EveryLateCancellationIsSentAgainWhateverItsIdOrTime) {
  add_sales(300, "2025-03-01 10:00:00");
  run_at("2025-03-01 12:00:00");
  server.clear_requests();
  // 211 cancellations: the later-id sale first in time, then 210 earlier ids
  // later in time. Reading by id and keeping the greatest time would send
  // sales 1 to 200 and then never sale 250.
  cancel_sale(250, "2025-03-02 10:00:00");
  for (int id = 1; id <= 210; ++id) cancel_sale(id, "2025-03-02 11:00:00");
  const SyncResult r = run_at("2025-03-03 08:00:00");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.sales, 211);
  // The set drops repeats. With 211 sales counted and 211 different ids left, each cancellation
  // went out exactly once.
  std::set<std::int64_t> cancelled;
  for (const auto& [id, status] : sent_sales()) {
    EXPECT_EQ(status, "cancelled");
    cancelled.insert(id);
  }
  EXPECT_EQ(cancelled.size(), 211u);
  EXPECT_TRUE(cancelled.count(250));
  EXPECT_EQ(uploads().size(), 2u);  // 200 + 11
  // The cursor is past every cancellation; the time beside it is the latest
  // of the last pass's.
  EXPECT_EQ(cursor("sync.cursor.cancel_seq"), 211);
  EXPECT_EQ(setting("sync.cursor.cancelled_at"), "2025-03-02 11:00:00");
  server.clear_requests();
  EXPECT_EQ(run_at("2025-03-03 08:10:00").message, "Todo estaba respaldado.");
}

// A sale already cancelled when first uploaded could be found twice, as a new sale and as a
// cancellation. The 300 later sales push the run into a second pass, where such a repeat would
// make the count 302 instead of 301.
TEST_F(SyncRun, ACancellationBeforeTheFirstUploadIsNotSentTwice) {
  const std::int64_t id = add_sale("2025-03-01 10:00:00");
  cancel_sale(id, "2025-03-01 10:10:00");
  add_sales(300, "2025-03-01 11:00:00");
  const SyncResult r = run_at("2025-03-01 12:00:00");
  EXPECT_EQ(r.sales, 301);
  EXPECT_EQ(sent_sales().front(), std::make_pair(id, std::string("cancelled")));
  EXPECT_EQ(sent_sales().size(), 301u);
  server.clear_requests();
  EXPECT_EQ(run_at("2025-03-01 12:10:00").message, "Todo estaba respaldado.");
}

TEST_F(SyncRun, RowsOfTheCursorsSecondAreStillSentOnce) {
  // Written now: an edit later in the same second (of a product with a lower
  // id) is still sent, and only once.
  const std::int64_t a = add_product("Agua", "");
  const std::int64_t b = add_product("Bolillo", "");
  {
    Db d = db();
    // Both products get the present second, so the cursor's time after the run equals the time
    // that an edit made at once will carry.
    d.exec("UPDATE product SET updated_at = datetime('now', 'localtime')");
  }
  run();
  ASSERT_EQ(source_ids(upload_body(0), "products"), (std::vector<std::int64_t>{a, b}));
  {
    Db d = db();
    // The edit goes to the product with the lower id. A cursor on time alone would either miss it,
    // by asking for later times only, or send unchanged rows of that second again, by including
    // equal ones.
    d.prepare(
         "UPDATE product SET name = 'Agua natural', updated_at = datetime('now', 'localtime') "
         "WHERE id = ?1")
        .bind_all(a)
        .run();
  }
  run();
  ASSERT_EQ(uploads().size(), 2u);
  const Json second = upload_body(1);
  ASSERT_TRUE(second.contains("products"));
  bool edited_sent = false;
  // Looks for the new name as well as the id, because the old version of the product was already
  // in the first upload.
  for (const Json& p : second["products"])
    edited_sent = edited_sent || (p["sourceId"] == a && p["name"] == "Agua natural");
  EXPECT_TRUE(edited_sent);

  // The same for a cancellation made now.
  const std::int64_t sale = add_sale("2025-03-01 10:00:00");
  run();
  {
    Db d = db();
    d.prepare(
         "UPDATE sale SET status = 'cancelled', cancelled_at = datetime('now', 'localtime') "
         "WHERE id = ?1")
        .bind_all(sale)
        .run();
  }
  // Cleared after the sale itself was uploaded, so the one request counted below can only be the
  // cancellation.
  server.clear_requests();
  run();
  // The run before this one sent the cancellation; this one must find nothing, even if both fall
  // within the same second.
  EXPECT_EQ(run().message, "Todo estaba respaldado.");
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(source_ids(upload_body(0), "sales"), std::vector<std::int64_t>{sale});
}

TEST_F(SyncRun, ARowYoungerThanAMinuteIsSentOnce) {
  const std::int64_t id = add_product("Agua", "2025-03-01 09:59:40");
  // The row is 20 seconds old when the run starts. The cursor takes the row's own time, 09:59:40,
  // and not that of the run.
  run_at("2025-03-01 10:00:00");
  EXPECT_EQ(setting("sync.cursor.product_updated_at"), "2025-03-01 09:59:40");
  EXPECT_EQ(cursor("sync.cursor.product_seq"), 1);
  // Thirty seconds later the row is still less than a minute old (50 seconds), yet it must not go
  // out again.
  EXPECT_EQ(run_at("2025-03-01 10:00:30").message, "Todo estaba respaldado.");
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(source_ids(upload_body(0), "products"), std::vector<std::int64_t>{id});
}

TEST_F(SyncRun, ProductsSharingOneTimeAreNotCutApartByAFullPage) {
  for (int i = 0; i < 205; ++i) add_product("P" + std::to_string(i), "2025-03-01 09:00:00");
  add_product("Later", "2025-03-01 09:00:01");
  const SyncResult r = run();
  EXPECT_EQ(r.products, 206);
  // 205 products share one time and a page holds 200, so the page ends in the middle of that
  // group. The second pass brings the other 5 and the later one, 6 in total.
  ASSERT_EQ(uploads().size(), 2u);
  EXPECT_EQ(source_ids(upload_body(0), "products").size(), 200u);
  EXPECT_EQ(source_ids(upload_body(1), "products").size(), 6u);
  EXPECT_EQ(setting("sync.cursor.product_updated_at"), "2025-03-01 09:00:01");
  // The sequence number tells apart rows with equal times, and it ends at 206 after as many
  // inserts.
  EXPECT_EQ(cursor("sync.cursor.product_seq"), 206);
}

// The shop's clock goes back two hours (corrected, or a machine that booted
// with a wrong time) after an upload: the products edited and the sales
// cancelled meanwhile carry times before the time cursors, and each is still
// sent, once.
TEST_F(SyncRun, ChangesMadeWhileTheClockIsSetBackAreEachSentOnce) {
  const std::int64_t arroz = add_product("Arroz", "2025-03-01 12:00:00");
  const std::int64_t frijol = add_product("Frijol", "2025-03-01 12:00:00");
  const std::int64_t first = add_sale("2025-03-01 12:00:00");
  const std::int64_t second = add_sale("2025-03-01 12:01:00");
  // Cancelling this sale before the first run gives the cancellation cursor a time, 12:02, that
  // the later cancellations will fall short of.
  cancel_sale(first, "2025-03-01 12:02:00");
  ASSERT_TRUE(run_at("2025-03-01 12:05:00").ok);
  ASSERT_EQ(setting("sync.cursor.product_updated_at"), "2025-03-01 12:00:00");
  ASSERT_EQ(setting("sync.cursor.cancelled_at"), "2025-03-01 12:02:00");
  server.clear_requests();

  // Two hours back.
  {
    Db d = db();
    // The edit is stamped 10:06, before the stored cursor of 12:00, so a comparison of times would
    // pass it over.
    d.exec(
        "UPDATE product SET name = 'Frijol negro', updated_at = '2025-03-01 10:06:00' "
        "WHERE name = 'Frijol'");
  }
  const std::int64_t sal = add_product("Sal", "2025-03-01 10:06:30");
  cancel_sale(second, "2025-03-01 10:07:00");
  const std::int64_t third = add_sale("2025-03-01 10:07:10");
  cancel_sale(third, "2025-03-01 10:07:20");
  const SyncState pending = get_sync_state(app);
  // The two products are the edited Frijol and the new Sal. The two sales are the second,
  // cancelled after its upload, and the third, not uploaded yet.
  EXPECT_EQ(pending.pending_products, 2);
  EXPECT_EQ(pending.pending_sales, 2);

  const SyncResult r = run_at("2025-03-01 10:10:00");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.message, "Se respaldaron 2 producto(s), 2 venta(s).");
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(source_ids(upload_body(0), "products"), (std::vector<std::int64_t>{frijol, sal}));
  EXPECT_EQ(upload_body(0)["products"][0]["name"], "Frijol negro");
  // New sales come before cancellations of sales already sent, so the third sale precedes the
  // second. The third was cancelled too, but it appears once, as a new sale.
  EXPECT_EQ(sent_sales(), (std::vector<std::pair<std::int64_t, std::string>>{
                              {third, "cancelled"}, {second, "cancelled"}}));
  EXPECT_EQ(run_at("2025-03-01 10:15:00").message, "Todo estaba respaldado.");

  // The clock catches up: nothing is sent twice, new changes still go.
  {
    Db d = db();
    d.prepare("UPDATE product SET sale_price = 31, updated_at = ?2 WHERE id = ?1")
        .bind_all(arroz, "2025-03-01 12:30:00")
        .run();
  }
  // Only Arroz has changed since the last run. Frijol and Sal, whose times lie before the old
  // cursor, must not come back now that the clock has passed it again.
  EXPECT_EQ(run_at("2025-03-01 12:35:00").products, 1);
  ASSERT_EQ(uploads().size(), 2u);
  EXPECT_EQ(source_ids(upload_body(1), "products"), std::vector<std::int64_t>{arroz});
  EXPECT_FALSE(upload_body(1).contains("sales"));
}

// Uploads that carry no cancellation leave the cancellation cursors alone,
// however much else changed (product edits also take numbers from the
// counter).
TEST_F(SyncRun, TheCancellationCursorMovesOnlyForACancellation) {
  const std::int64_t id = add_sale("2025-03-01 10:00:00");
  run_at("2025-03-01 10:30:00");
  cancel_sale(id, "2025-03-01 11:00:00");
  run_at("2025-03-01 11:30:00");
  // Kept as the stored texts, to be compared unchanged after a run that uploads other rows.
  const auto seq = setting("sync.cursor.cancel_seq");
  const auto time = setting("sync.cursor.cancelled_at");
  ASSERT_TRUE(seq && time);
  EXPECT_EQ(*time, "2025-03-01 11:00:00");

  // These five inserts advance the shared counter. A cancellation cursor set from the counter's
  // current value, and not from a cancellation sent, would move here and fail the check below.
  for (int i = 0; i < 5; ++i) add_product("P" + std::to_string(i), "2025-03-01 12:00:00");
  add_sales(3, "2025-03-01 12:00:00");
  server.clear_requests();
  const SyncResult r = run_at("2025-03-01 13:00:00");
  EXPECT_EQ(r.products, 5);
  EXPECT_EQ(r.sales, 3);
  EXPECT_EQ(run_at("2025-03-01 14:00:00").message, "Todo estaba respaldado.");
  EXPECT_EQ(setting("sync.cursor.cancel_seq"), seq);
  EXPECT_EQ(setting("sync.cursor.cancelled_at"), time);
}

TEST_F(SyncRun, AnOpenSessionIsSentInEveryRunUntilItIsClosed) {
  const std::int64_t closed = add_session("2025-03-01 08:00:00", true);
  const std::int64_t open = add_session("2025-03-02 08:00:00", false);
  add_movement(open, "2025-03-02 09:00:00");
  run();
  // An open session is sent along with the closed one, so the server knows it before its movements
  // arrive with a sessionUid pointing at it.
  EXPECT_EQ(source_ids(upload_body(0), "cashSessions"), (std::vector<std::int64_t>{closed, open}));
  EXPECT_EQ(source_ids(upload_body(0), "cashMovements").size(), 1u);
  EXPECT_EQ(upload_body(0)["cashMovements"][0]["sessionUid"],
            std::to_string(open) + ":2025-03-02 08:00:00");
  // The cursor stops at the closed session. Moving past the open one would mean that its closing
  // was not sent.
  EXPECT_EQ(cursor("sync.cursor.session_id"), closed);

  run();
  ASSERT_EQ(uploads().size(), 2u);
  EXPECT_EQ(source_ids(upload_body(1), "cashSessions"), std::vector<std::int64_t>{open});
  // Movements have their own cursor: the session goes again but its movement does not.
  EXPECT_FALSE(upload_body(1).contains("cashMovements"));
  // The uid stays the same between the two uploads, though the session stands second in the first
  // body and first in this one.
  EXPECT_EQ(upload_body(1)["cashSessions"][0]["uid"], upload_body(0)["cashSessions"][1]["uid"]);
  // While a session is open the closing time is left out altogether, not sent as null.
  EXPECT_FALSE(upload_body(1)["cashSessions"][0].contains("closedAtLocal"));

  close_session(open, "2025-03-02 20:00:00");
  run();
  ASSERT_EQ(uploads().size(), 3u);
  EXPECT_EQ(upload_body(2)["cashSessions"][0]["status"], "closed");
  // Once the closed state has been accepted the cursor moves on to this session, and the next run
  // has nothing to send.
  EXPECT_EQ(cursor("sync.cursor.session_id"), open);
  EXPECT_EQ(run().message, "Todo estaba respaldado.");
  EXPECT_EQ(uploads().size(), 3u);
}

TEST_F(SyncRun, WithSharingOffProductsStayUntilItIsOnAgain) {
  set("sync.share_catalog", "0");
  add_product("Agua", "2025-03-01 09:00:00");
  add_sale("2025-03-01 10:00:00");
  const SyncResult r = run();
  EXPECT_EQ(r.products, 0);
  EXPECT_FALSE(upload_body(0).contains("products"));
  // The run did not touch the product cursor. If it had moved while products were held back, they
  // would be missed when sharing is turned on again.
  EXPECT_FALSE(setting("sync.cursor.product_updated_at").has_value());

  set("sync.share_catalog", "1");
  EXPECT_EQ(run().products, 1);
  EXPECT_EQ(source_ids(upload_body(1), "products").size(), 1u);
}

TEST_F(SyncRun, ASaleSendsAtMostItsFirst200LinesAndTheShopKeepsThemAll) {
  // Covers both sides of the limit of 200 (199, 200, 201), a sale well over it, and sales with no
  // lines and with one.
  const struct {
    int lines;
    std::size_t sent;
  } cases[] = {{250, 200}, {0, 0}, {1, 1}, {199, 199}, {200, 200}, {201, 200}};
  std::vector<std::int64_t> ids;
  for (const auto& c : cases) ids.push_back(add_sale("2025-03-01 10:00:00", c.lines));
  run();
  const Json body = upload_body(0);
  ASSERT_EQ(body["sales"].size(), std::size(cases));
  Db d = db();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].lines);
    const Json& items = body["sales"][i]["items"];
    ASSERT_EQ(items.size(), cases[i].sent);
    // The names are numbered in the order the lines were added, so this shows that the first 200
    // are kept and the later ones dropped.
    for (std::size_t k = 0; k < items.size(); ++k)  // by line id
      ASSERT_EQ(items[k]["itemName"], "Línea " + std::to_string(k + 1));
    // The limit applies to the upload alone: the sale of 250 lines still has 250 in the database.
    EXPECT_EQ(
        scalar_i64(d, "SELECT count(*) FROM sale_item WHERE sale_id = " + std::to_string(ids[i])),
        cases[i].lines);
  }
}

// Every reply of the server to one pass, and whether the pass was accepted.
TEST_F(SyncRun, EachReplyEndsThePassItsOwnWay) {
  // One byte more than 10 MiB, to land just past the limit on the size of a reply.
  const std::string big(10 * 1024 * 1024 + 1, 'x');
  // Both arguments are pasted in as raw JSON, so a text must bring its own quotes. That is how the
  // cases below can put a bare number in either place.
  auto error_body = [](const std::string& code, const std::string& message) {
    return R"({"error":{"code":)" + code + R"(,"message":)" + message + "}}";
  };
  ScriptedReply redirect = status_reply(302);
  redirect.headers = {{"Location", "/api/v1/otra"}};
  ScriptedReply chunked_big = status_reply(400, big);
  // A chunked reply announces no length, so its size shows only as the body is being read.
  chunked_big.chunked = true;
  ScriptedReply dropped;
  dropped.drop = true;
  ScriptedReply garbage;
  // Not an HTTP status line, so the client cannot read it as a reply and the case ends like a lost
  // connection.
  garbage.raw = "HOLA\r\n\r\n";
  ScriptedReply slow = status_reply(200);
  slow.delay = std::chrono::milliseconds(3000);
  ScriptedReply html = status_reply(400, "<html><b>Error</b></html>");
  html.content_type = "text/html";
  const std::string prefix = "El servidor no aceptó los datos: ";
  const std::string retry = "No se pudo respaldar ahora, se reintenta después ";
  // The replies fall into groups. Any 2xx listed is accepted whatever its body; 3xx, 5xx and
  // connection failures give the retry message; 401 has a fixed text; the other 4xx show the
  // server's own message if the body is readable JSON with a text at error.message, and otherwise
  // "respuesta inesperada". A number too large for a double spoils the whole body even when it
  // stands in code, but a 30-digit integer does not. Invalid bytes become replacement characters
  // and control characters become spaces.
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool accepted;
    std::string message;
  } cases[] = {
      {"200", status_reply(200, "{}"), true, "Se respaldaron 1 venta(s)."},
      {"201", status_reply(201), true, "Se respaldaron 1 venta(s)."},
      {"204", status_reply(204), true, "Se respaldaron 1 venta(s)."},
      {"200 of 10 MiB and more", status_reply(200, big), true, "Se respaldaron 1 venta(s)."},
      {"302", redirect, false, retry + "(el servidor respondió 302)"},
      {"304", status_reply(304), false, retry + "(el servidor respondió 304)"},
      {"401", status_reply(401, error_body("\"x\"", "\"no\"")), false, kUploadUnauthorized},
      {"400 with a message", status_reply(400, error_body("\"bad\"", "\"Falta la tienda\"")), false,
       prefix + "Falta la tienda"},
      {"403", status_reply(403, error_body("\"forbidden\"", "\"Cuenta suspendida\"")), false,
       prefix + "Cuenta suspendida"},
      {"empty message", status_reply(422, error_body("\"x\"", "\"\"")), false, prefix},
      {"code a number", status_reply(409, error_body("7", "\"Repetido\"")), false,
       prefix + "Repetido"},
      {"message a number", status_reply(400, error_body("\"x\"", "12")), false,
       prefix + "respuesta inesperada"},
      {"number out of range", status_reply(400, error_body("1e999", "\"Grande\"")), false,
       prefix + "respuesta inesperada"},
      {"huge integer", status_reply(400, error_body("123456789012345678901234567890", "\"Ok\"")),
       false, prefix + "Ok"},
      {"empty body", status_reply(400), false, prefix + "respuesta inesperada"},
      {"html", html, false, prefix + "respuesta inesperada"},
      {"array", status_reply(400, "[1,2]"), false, prefix + "respuesta inesperada"},
      {"error a text", status_reply(400, R"({"error":"nope"})"), false,
       prefix + "respuesta inesperada"},
      {"not json", status_reply(400, "{\"error\": {"), false, prefix + "respuesta inesperada"},
      {"invalid utf-8", status_reply(400, error_body("\"x\"", "\"Mal \xff\xfe texto\"")), false,
       prefix + "Mal \xEF\xBF\xBD\xEF\xBF\xBD texto"},
      {"control characters", status_reply(400, error_body("\"x\"", R"("a\nb\u0007c")")), false,
       prefix + "a b c"},
      {"10 MiB and more", status_reply(400, big), false, prefix + "respuesta inesperada"},
      {"10 MiB and more, chunked", chunked_big, false, prefix + "respuesta inesperada"},
      {"deep nesting", status_reply(400, std::string(200000, '[')), false,
       prefix + "respuesta inesperada"},
      {"500", status_reply(500), false, retry + "(el servidor respondió 500)"},
      {"502", status_reply(502), false, retry + "(el servidor respondió 502)"},
      {"dropped", dropped, false, retry + "(sin conexión)"},
      {"garbage", garbage, false, retry + "(sin conexión)"},
      {"slower than the time-out", slow, false, retry + "(sin conexión)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The slow reply is held 3 s against a 1 s limit; every other reply
    // gets a limit no loaded machine reaches (10 MiB of reply included).
    SyncOptions options;
    options.timeout = c.reply.delay.count() > 0 ? std::chrono::milliseconds(1000)
                                                : std::chrono::milliseconds(30000);
    {
      Db d = db();
      // Each case starts from no cursors and no sales. Otherwise an accepted case would leave its
      // cursor, and a refused one its unsent sale, to the next.
      d.exec("DELETE FROM app_setting WHERE key LIKE 'sync.%'");
      d.exec("DELETE FROM sale_item; DELETE FROM sale;");
    }
    const std::int64_t id = add_sale("2025-03-01 10:00:00");
    server.reply("/api/v1/sync", c.reply);
    const SyncResult r = run(options);
    EXPECT_EQ(r.ok, c.accepted);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.sales, c.accepted ? 1 : 0);
    // Compared with the id just returned, not with 1, so the check holds whether or not ids start
    // over after the delete.
    EXPECT_EQ(cursor("sync.cursor.sale_id"), c.accepted ? id : 0);
    EXPECT_EQ(setting("sync.last_error"), c.accepted ? "" : c.message);
  }
}

TEST_F(SyncRun, AServerMessageIsShortenedForTheScreen) {
  add_sale("2025-03-01 10:00:00");
  server.reply("/api/v1/sync",
               status_reply(400, R"({"error":{"message":")" + std::string(5000, 'a') + "\"}}"));
  const SyncResult r = run();
  EXPECT_EQ(r.message.rfind("El servidor no aceptó los datos: aaa", 0), 0u);
  // The server's 5,000 letters must be cut to a few hundred bytes, the fixed prefix included.
  EXPECT_LT(r.message.size(), 600u);
  // The ellipsis takes three bytes in UTF-8, so the last three bytes of the message are that one
  // character.
  EXPECT_EQ(r.message.substr(r.message.size() - 3), "…");
}

TEST_F(SyncRun, AReadErrorEndsTheRunAndOnlyTheAutomaticOneStoresIt) {
  add_product("Agua", "2025-03-01 09:00:00");
  {
    Db d = db();
    // SQLite keeps a text that does not look like a number as text, even in a numeric column, so
    // the wrong type comes to light only when the row is read.
    d.exec("UPDATE product SET sale_price = 'diez'");  // a text where a number belongs
  }
  try {
    run();
    FAIL() << "the run should fail";
  } catch (const DbError& e) {
    EXPECT_EQ(std::string(e.what()), "Invalid column type Text at index: 3, name: sale_price");
  }
  EXPECT_TRUE(uploads().empty());
  // A run called directly hands its error to the caller and stores none. The time of the run is
  // there already, because it is written before the rows are read.
  EXPECT_FALSE(setting("sync.last_error").has_value());
  EXPECT_TRUE(setting("sync.last_run_at").has_value());

  // The automatic run has no caller to show an error to, so it does not throw but leaves the text
  // in sync.last_error.
  run_automatic_sync(app);
  EXPECT_EQ(setting("sync.last_error"), "Invalid column type Text at index: 3, name: sale_price");
}

TEST_F(SyncRun, ANumberJsonCannotHoldFailsTheRead) {
  const std::int64_t id = add_sale("2025-03-01 10:00:00");
  {
    Db d = db();
    // SQLite reads 1e999 as infinity, which JSON has no way to write. The run must fail before the
    // upload and not send the total as something else.
    d.prepare("UPDATE sale SET total = 1e999 WHERE id = ?1").bind_all(id).run();
  }
  EXPECT_THROW(run(), DbError);
  EXPECT_TRUE(uploads().empty());
  EXPECT_EQ(cursor("sync.cursor.sale_id"), 0);
}

TEST_F(SyncRun, CursorsThatCannotBeStoredAreNotASuccess) {
  add_sale("2025-03-01 10:00:00");
  {
    Db d = db();
    // The trigger blocks only the cursor keys, so the run can still store its other settings, and
    // the failure comes after the server has accepted the data.
    d.exec(
        "CREATE TRIGGER no_cursor_insert BEFORE INSERT ON app_setting "
        "WHEN NEW.key LIKE 'sync.cursor.%' BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;");
  }
  try {
    run();
    FAIL() << "the run should fail";
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Los datos se enviaron, pero no se pudo guardar el avance del respaldo: disco lleno");
  }
  // The upload did happen, which is why the message says that the data was sent. With no
  // last_ok_at stored, the run does not pass for a success.
  EXPECT_EQ(uploads().size(), 1u);
  EXPECT_FALSE(setting("sync.last_ok_at").has_value());
  run_automatic_sync(app);
  EXPECT_EQ(setting("sync.last_error"),
            "Los datos se enviaron, pero no se pudo guardar el avance del respaldo: disco lleno");
}

TEST_F(SyncRun, StoppingCutsAnUploadShortAndWritesNothingMore) {
  add_sale("2025-03-01 10:00:00");
  ScriptedReply slow = status_reply(200);
  // Far longer than the 5 seconds allowed below, so the run can end in time only by breaking off
  // the wait.
  slow.delay = std::chrono::seconds(20);
  server.reply("/api/v1/sync", slow);
  std::atomic<bool> stop{false};
  SyncOptions options;
  options.stop = &stop;
  // Stops the run only after the server has recorded the request, so that the stop falls during
  // the wait for the reply and not before the upload.
  std::thread stopper([&] {
    while (uploads().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
  });
  const auto t0 = std::chrono::steady_clock::now();
  const SyncResult r = run(options);
  // The thread uses stop by reference, so it must have ended before the test leaves, and
  // destroying a std::thread that is still joinable ends the program.
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(cursor("sync.cursor.sale_id"), 0);
  // A stopped run counts as neither a success nor a failure: it stores no error and no good time,
  // and the cursor stays, so the sale is still to be sent.
  EXPECT_FALSE(setting("sync.last_error").has_value());
  EXPECT_FALSE(setting("sync.last_ok_at").has_value());
}

}  // namespace
}  // namespace kesto::testing
