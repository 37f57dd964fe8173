#include "sync/sync_run.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "db/settings.h"
#include "sync/server_client.h"
#include "sync/server_texts.h"
#include "sync/upload_records.h"

namespace kesto {

namespace {

using Clock = std::chrono::steady_clock;

// The run's start as a local time text ("" when the clock cannot be read).
std::string read_now(Db& db, const std::optional<std::string>& now) {
  if (now) return *now;
  try {
    Statement st = db.prepare("SELECT datetime('now', 'localtime')");
    if (st.step() && !st.is_null(0)) return st.get_text(0);
  } catch (const DbError&) {
  }
  return {};
}

std::string summary(std::int64_t products, std::int64_t sales, std::int64_t sessions,
                    std::int64_t movements) {
  std::vector<std::string> pieces;
  if (products > 0) pieces.push_back(fmt::format("{} producto(s)", products));
  if (sales > 0) pieces.push_back(fmt::format("{} venta(s)", sales));
  if (sessions > 0) pieces.push_back(fmt::format("{} corte(s) de caja", sessions));
  if (movements > 0) pieces.push_back(fmt::format("{} movimiento(s) de efectivo", movements));
  if (pieces.empty()) return "Todo estaba respaldado.";
  return fmt::format("Se respaldaron {}.", fmt::join(pieces, ", "));
}

std::string retry_later(std::string_view detail) {
  return fmt::format("No se pudo respaldar ahora, se reintenta después ({})", detail);
}

// The cursors one accepted pass stores, each only when it moved. Beside
// each sequence cursor goes its time cursor: the updated_at of the last
// product sent, the greatest cancelled_at among the pass's sales. Nothing of
// ours reads those any more; they are kept for whatever else does.
struct CursorWrites {
  std::optional<std::int64_t> product_seq;
  std::optional<std::string> product_updated_at;
  std::optional<std::int64_t> sale_id;
  std::optional<std::int64_t> cancel_seq;
  std::optional<std::string> cancelled_at;
  std::optional<std::int64_t> session_id;
  std::optional<std::int64_t> movement_id;
};

// All of a pass's cursors in one transaction: either the pass counts as
// stored or it is sent again, never half of it.
void store_cursors(Db& db, const CursorWrites& w) {
  try {
    Transaction tx(db, Transaction::Kind::immediate);
    if (w.product_seq) set_setting(db, kSyncCursorProductSeq, std::to_string(*w.product_seq));
    if (w.product_updated_at) set_setting(db, kSyncCursorProductUpdatedAt, *w.product_updated_at);
    if (w.sale_id) set_setting(db, kSyncCursorSaleId, std::to_string(*w.sale_id));
    if (w.cancel_seq) set_setting(db, kSyncCursorCancelSeq, std::to_string(*w.cancel_seq));
    if (w.cancelled_at) set_setting(db, kSyncCursorCancelledAt, *w.cancelled_at);
    if (w.session_id) set_setting(db, kSyncCursorSessionId, std::to_string(*w.session_id));
    if (w.movement_id) set_setting(db, kSyncCursorMovementId, std::to_string(*w.movement_id));
    tx.commit();
  } catch (const DbError& e) {
    throw CommandError(fmt::format(
        "Los datos se enviaron, pero no se pudo guardar el avance del respaldo: {}", e.what()));
  }
}

SyncResult stopped_result() {
  SyncResult r;
  r.stopped = true;
  return r;
}

SyncResult failed_result(std::string message) {
  SyncResult r;
  r.message = std::move(message);
  return r;
}

class Run {
 public:
  Run(const AppContext& app, const SyncOptions& options)
      : app_(app), options_(options), db_(open_db(app)) {}

  SyncResult go();

 private:
  template <class F>
  auto timed(std::chrono::nanoseconds SyncRunStats::*field, F&& f) {
    const auto t0 = Clock::now();
    auto out = f();
    if (options_.stats) options_.stats->*field += Clock::now() - t0;
    return out;
  }

  bool stopping() const { return options_.stop != nullptr && options_.stop->load(); }

  const AppContext& app_;
  const SyncOptions& options_;
  Db db_;
};

SyncResult Run::go() {
  const AppSettings settings = get_settings(db_);
  const std::string now = read_now(db_, options_.now);
  try_set_setting(db_, kSyncLastRunAt, now);

  const std::int64_t sale_start = setting_i64(db_, kSyncCursorSaleId);
  std::int64_t product_cursor = setting_i64(db_, kSyncCursorProductSeq);
  std::int64_t sale_read = sale_start;
  std::int64_t cancel_cursor = setting_i64(db_, kSyncCursorCancelSeq);
  std::int64_t session_stored = setting_i64(db_, kSyncCursorSessionId);
  std::int64_t session_read = session_stored;
  std::int64_t movement_read = setting_i64(db_, kSyncCursorMovementId);

  UploadReader reader(db_);
  // Every sale cancelled before the run's reads carries a number up to this
  // one; a sale first read in this run and numbered up to it was read (and
  // sent) in its cancelled state.
  const std::int64_t cancelled_before = reader.last_cancellation();
  SyncResult totals;
  for (int pass = 0; pass < options_.max_passes; ++pass) {
    if (stopping()) return stopped_result();
    struct Batch {
      SyncUpload upload;
      bool products_full = false, sales_full = false, cancels_full = false;
      std::int64_t cancel_limit = 0;
      std::size_t new_sales = 0;
    };
    Batch b = timed(&SyncRunStats::reading, [&] {
      Batch batch;
      SyncUpload& u = batch.upload;
      if (settings.sync_share_catalog) {
        u.products = reader.products_after(product_cursor, kSyncBatchSize);
        batch.products_full = static_cast<std::int64_t>(u.products.size()) == kSyncBatchSize;
      }
      u.sales = reader.sales_after(sale_read, kSyncBatchSize);
      batch.new_sales = u.sales.size();
      batch.sales_full = static_cast<std::int64_t>(u.sales.size()) == kSyncBatchSize;
      // Cancellations share the pass's 200 sales, after the new ones. Only
      // sales already sent qualify (the new ones carry their own state), and
      // of those sent earlier in this run only the ones cancelled since the
      // run began: the rest were read after their cancellation.
      batch.cancel_limit = kSyncBatchSize - static_cast<std::int64_t>(u.sales.size());
      if (batch.cancel_limit > 0) {
        std::vector<SyncSale> again = reader.cancellations_after(
            cancel_cursor, sale_read, sale_start, cancelled_before, batch.cancel_limit);
        batch.cancels_full = static_cast<std::int64_t>(again.size()) == batch.cancel_limit;
        for (SyncSale& s : again) u.sales.push_back(std::move(s));
      }
      u.cash_sessions = reader.sessions_after(session_read, kSyncBatchSize);
      u.cash_movements = reader.movements_after(movement_read, kSyncBatchSize);
      return batch;
    });
    const SyncUpload& u = b.upload;
    const auto new_sales = std::span(u.sales).first(b.new_sales);
    const auto again = std::span(u.sales).subspan(b.new_sales);
    // Every sale up to the newest is sent and no cancellation waits: every
    // sale cancelled before the run has been sent cancelled, so the
    // cancellation cursor may go to the run's start. It moves only when a
    // sale was cancelled since it was stored.
    const bool cancels_exhausted = !b.sales_full && b.cancel_limit > 0 && !b.cancels_full;

    CursorWrites writes;
    if (!u.products.empty()) {
      writes.product_seq = u.products.back().change_seq;
      writes.product_updated_at = u.products.back().updated_at;
    }
    if (!new_sales.empty() && new_sales.back().source_id > sale_read)
      writes.sale_id = new_sales.back().source_id;
    {
      std::int64_t c = cancel_cursor;
      if (!again.empty() && again.back().cancel_seq) c = std::max(c, *again.back().cancel_seq);
      if (cancels_exhausted) c = std::max(c, cancelled_before);
      if (c > cancel_cursor) writes.cancel_seq = c;
      for (const SyncSale& s : u.sales) {
        if (s.cancelled_at && (!writes.cancelled_at || *writes.cancelled_at < *s.cancelled_at))
          writes.cancelled_at = s.cancelled_at;
      }
    }
    if (!u.cash_sessions.empty() && session_read == session_stored &&
        u.cash_sessions.front().session.status == "closed") {
      std::int64_t last_closed = session_stored;
      for (const SyncCashSession& s : u.cash_sessions) {
        if (s.session.status != "closed") break;
        last_closed = s.session.id;
      }
      writes.session_id = last_closed;
    }
    if (!u.cash_movements.empty()) writes.movement_id = u.cash_movements.back().source_id;

    if (u.empty()) {
      // Nothing to send: only the cancellation cursor can move. Nothing
      // sent depends on it, so if it cannot be stored the next run simply
      // looks at the same cancellations again.
      if (writes.cancel_seq) {
        try {
          set_setting(db_, kSyncCursorCancelSeq, std::to_string(*writes.cancel_seq));
        } catch (const DbError&) {
        }
      }
      break;
    }

    HttpRequest request;
    request.method = "POST";
    request.url = server_url(app_, kSyncPath);
    request.headers = {"Content-Type: application/json"};
    request.body = timed(&SyncRunStats::encoding, [&] { return encode_upload(u); });
    request.timeout = options_.timeout;
    request.body_limit = kTextReplyLimit;
    request.body_wanted = BodyWanted::api_errors;
    request.cancel = options_.stop;
    if (options_.stats) {
      options_.stats->passes += 1;
      options_.stats->bytes_sent += request.body.size();
      options_.stats->largest_body = std::max(options_.stats->largest_body, request.body.size());
    }
    const ServerReply reply =
        timed(&SyncRunStats::waiting, [&] { return send_authenticated(app_, std::move(request)); });
    // Closing: a reply that came whole still counts, anything else ends the
    // run without a word.
    if (reply.net.outcome == NetOutcome::cancelled ||
        (stopping() && reply.net.outcome != NetOutcome::answered))
      return stopped_result();
    if (reply.net.outcome == NetOutcome::failed) throw CommandError(reply.net.description);
    if (const std::optional<std::string> text = upload_refusal(reply)) {
      try_set_setting(db_, kSyncLastError, *text);
      return failed_result(*text);
    }

    store_cursors(db_, writes);
    if (writes.product_seq) product_cursor = *writes.product_seq;
    if (writes.cancel_seq) cancel_cursor = *writes.cancel_seq;
    if (writes.session_id) session_stored = *writes.session_id;
    if (!new_sales.empty()) sale_read = std::max(sale_read, new_sales.back().source_id);
    if (!u.cash_sessions.empty()) session_read = u.cash_sessions.back().session.id;
    if (!u.cash_movements.empty()) movement_read = u.cash_movements.back().source_id;

    totals.products += static_cast<std::int64_t>(u.products.size());
    totals.sales += static_cast<std::int64_t>(u.sales.size());
    totals.cash_sessions += static_cast<std::int64_t>(u.cash_sessions.size());
    totals.cash_movements += static_cast<std::int64_t>(u.cash_movements.size());

    const bool more = b.products_full || b.sales_full || b.cancels_full ||
                      static_cast<std::int64_t>(u.cash_sessions.size()) == kSyncBatchSize ||
                      static_cast<std::int64_t>(u.cash_movements.size()) == kSyncBatchSize;
    if (!more) break;
  }

  try_set_setting(db_, kSyncLastOkAt, now);
  try_set_setting(db_, kSyncLastError, "");
  totals.ok = true;
  totals.message =
      summary(totals.products, totals.sales, totals.cash_sessions, totals.cash_movements);
  return totals;
}

}  // namespace

std::optional<std::string> upload_refusal(const ServerReply& reply) {
  if (reply.no_credential) return std::string(kUploadUnauthorized);
  const NetReply& net = reply.net;
  switch (sort_outcome(net)) {
    case ExchangeOutcome::transport_failure:
      return retry_later("sin conexión");
    case ExchangeOutcome::status_failure:
      if (net.status == 401) return std::string(kUploadUnauthorized);
      if (net.status < 500)
        return fmt::format("El servidor no aceptó los datos: {}", read_api_error(net).message);
      return retry_later(fmt::format("el servidor respondió {}", net.status));
    case ExchangeOutcome::success:
      // Only a 2xx says the data was stored: a 1xx or 3xx would move the
      // cursors past rows the server never kept.
      if (net.status >= 200 && net.status <= 299) return std::nullopt;
      return retry_later(fmt::format("el servidor respondió {}", net.status));
  }
  return retry_later("sin conexión");
}

std::int64_t setting_i64(Db& db, const char* key) {
  const std::optional<std::string> stored = get_setting(db, key);
  if (!stored) return 0;
  return parse_setting_int(*stored).value_or(0);
}

SyncResult run_sync(const AppContext& app, const SyncOptions& options) {
  Run run(app, options);
  return run.go();
}

void run_automatic_sync(const AppContext& app, const SyncOptions& options) {
  try {
    run_sync(app, options);
  } catch (const CommandError& e) {
    if (options.stop != nullptr && options.stop->load()) return;
    try {
      Db db = open_db(app);
      set_setting(db, kSyncLastError, e.what());
    } catch (const std::exception&) {
      // The database itself is out of reach; the next turn tries again.
    }
  }
}

}  // namespace kesto
