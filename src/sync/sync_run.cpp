#include "sync/sync_run.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "db/settings.h"
#include "db/sync_records.h"
#include "sync/server_client.h"
#include "sync/server_texts.h"
#include "sync/upload_records.h"

namespace kesto {

namespace {

using Clock = std::chrono::steady_clock;

std::string summary(const SyncResult& r) {
  std::vector<std::string> pieces;
  if (r.products > 0) pieces.push_back(fmt::format("{} producto(s)", r.products));
  if (r.sales > 0) pieces.push_back(fmt::format("{} venta(s)", r.sales));
  if (r.cash_sessions > 0) pieces.push_back(fmt::format("{} corte(s) de caja", r.cash_sessions));
  if (r.cash_movements > 0)
    pieces.push_back(fmt::format("{} movimiento(s) de efectivo", r.cash_movements));
  if (pieces.empty()) return "Todo estaba respaldado.";
  return fmt::format("Se respaldaron {}.", fmt::join(pieces, ", "));
}

std::string retry_later(std::string_view detail) {
  return fmt::format("No se pudo respaldar ahora, se reintenta después ({})", detail);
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

bool is_full(std::size_t rows, std::int64_t limit) {
  return static_cast<std::int64_t>(rows) == limit;
}

// One stream of the upload, its cursor rule stated in one place: what it
// reads after its cursor, where the cursor goes, and when. A pass asks every
// stream in turn to read into the body; each works out from what it read
// where its cursor would go. Only once the server has accepted the pass are
// those cursors stored, all in one transaction, and only then does the next
// pass read on from them. A stream that read a whole batch asks for another
// pass.
class Stream {
 public:
  Stream() = default;
  virtual ~Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Reads this pass's rows into `u`, after the streams before it.
  virtual void read(UploadReader& reader, SyncUpload& u) = 0;
  // The read filled its batch: more may wait.
  virtual bool full() const = 0;
  // Writes the cursors this pass's rows move; nothing when none moved.
  virtual void store(Db& db) const = 0;
  // The pass is accepted and stored: the next pass reads on after it.
  virtual void advance() = 0;
};

// Products, only when the shop shares its catalogue: in the order of their
// change numbers after sync.cursor.product_seq, which goes to the number of
// the last one sent. Beside it goes its time cursor, that product's
// updated_at (written for whatever else reads it; nothing of ours does).
class ProductStream final : public Stream {
 public:
  ProductStream(Db& db, bool shared)
      : shared_(shared), cursor_(read_int_setting(db, kSyncCursorProductSeq, 0)) {}

  void read(UploadReader& reader, SyncUpload& u) override {
    full_ = false;
    next_.reset();
    if (!shared_) return;
    u.products = reader.products_after(cursor_, kSyncBatchSize);
    full_ = is_full(u.products.size(), kSyncBatchSize);
    if (!u.products.empty()) {
      next_ = u.products.back().change_seq;
      next_updated_at_ = u.products.back().updated_at;
    }
  }
  bool full() const override { return full_; }
  void store(Db& db) const override {
    if (!next_) return;
    set_setting(db, kSyncCursorProductSeq, std::to_string(*next_));
    set_setting(db, kSyncCursorProductUpdatedAt, next_updated_at_);
  }
  void advance() override {
    if (next_) cursor_ = *next_;
  }

 private:
  bool shared_;
  std::int64_t cursor_;
  bool full_ = false;
  std::optional<std::int64_t> next_;
  std::string next_updated_at_;
};

// New sales, by id after sync.cursor.sale_id, which goes to the last id
// sent. Each carries its state as read, cancelled or not.
class NewSaleStream final : public Stream {
 public:
  explicit NewSaleStream(Db& db)
      : start_(read_int_setting(db, kSyncCursorSaleId, 0)), sent_(start_) {}

  void read(UploadReader& reader, SyncUpload& u) override {
    u.sales = reader.sales_after(sent_, kSyncBatchSize);
    full_ = is_full(u.sales.size(), kSyncBatchSize);
    next_.reset();
    if (!u.sales.empty() && u.sales.back().source_id > sent_) next_ = u.sales.back().source_id;
  }
  bool full() const override { return full_; }
  void store(Db& db) const override {
    if (next_) set_setting(db, kSyncCursorSaleId, std::to_string(*next_));
  }
  void advance() override {
    if (next_) sent_ = *next_;
  }

  // The cursor as the run found it: the sales up to it were sent by
  // earlier runs.
  std::int64_t run_start() const { return start_; }
  // The greatest id sent so far, the pass being read not counted.
  std::int64_t sent() const { return sent_; }

 private:
  std::int64_t start_;
  std::int64_t sent_;
  bool full_ = false;
  std::optional<std::int64_t> next_;
};

// Sales cancelled after they were sent, sent again in their new state, in
// the order of their cancellation numbers after sync.cursor.cancel_seq.
// They share the pass's batch of sales, after the new ones. Only sales
// already sent qualify (the new ones carry their own state), and of those
// sent earlier in this run only the ones cancelled since the run began: the
// rest were read after their cancellation.
//
// The cursor goes to the number of the last one sent; and once every sale
// up to the newest is sent and no cancellation waits, to the last number a
// cancellation had when the run began, since every sale cancelled before
// then has been sent cancelled. It never moves back, nor when no sale was
// cancelled since it was stored. Beside it goes its time cursor, the
// greatest cancelled_at among all the pass's sales, new ones included.
class CancellationStream final : public Stream {
 public:
  CancellationStream(Db& db, UploadReader& reader, const NewSaleStream& sales)
      : sales_(sales),
        cursor_(read_int_setting(db, kSyncCursorCancelSeq, 0)),
        // Read after the cursors and before any pass: every sale cancelled
        // before the run's reads carries a number up to this one, so a sale
        // first read in this run and numbered up to it was read (and sent)
        // in its cancelled state.
        cancelled_before_(reader.last_cancellation()) {}

  void read(UploadReader& reader, SyncUpload& u) override {
    // The new sales are in the list already.
    const std::int64_t limit = kSyncBatchSize - static_cast<std::int64_t>(u.sales.size());
    full_ = false;
    std::vector<SyncSale> again;
    if (limit > 0) {
      again = reader.cancellations_after(cursor_, sales_.sent(), sales_.run_start(),
                                         cancelled_before_, limit);
      full_ = is_full(again.size(), limit);
    }
    std::int64_t to = cursor_;
    if (!again.empty() && again.back().cancel_seq) to = std::max(to, *again.back().cancel_seq);
    const bool exhausted = !sales_.full() && limit > 0 && !full_;
    if (exhausted) to = std::max(to, cancelled_before_);
    next_.reset();
    if (to > cursor_) next_ = to;

    for (SyncSale& s : again) u.sales.push_back(std::move(s));
    next_cancelled_at_.reset();
    for (const SyncSale& s : u.sales) {
      if (s.cancelled_at && (!next_cancelled_at_ || *next_cancelled_at_ < *s.cancelled_at))
        next_cancelled_at_ = s.cancelled_at;
    }
  }
  bool full() const override { return full_; }
  void store(Db& db) const override {
    if (next_) set_setting(db, kSyncCursorCancelSeq, std::to_string(*next_));
    if (next_cancelled_at_) set_setting(db, kSyncCursorCancelledAt, *next_cancelled_at_);
  }
  void advance() override {
    if (next_) cursor_ = *next_;
  }

 private:
  const NewSaleStream& sales_;
  std::int64_t cursor_;
  std::int64_t cancelled_before_;
  bool full_ = false;
  std::optional<std::int64_t> next_;
  std::optional<std::string> next_cancelled_at_;
};

// Cash sessions by id, open and closed. An open session is sent every run
// until it is closed, so sync.cursor.session_id stops before the first open
// one: it goes over the closed sessions at the head of a pass, and only
// while every session the run read before them was closed as well.
class SessionStream final : public Stream {
 public:
  explicit SessionStream(Db& db)
      : stored_(read_int_setting(db, kSyncCursorSessionId, 0)), read_after_(stored_) {}

  void read(UploadReader& reader, SyncUpload& u) override {
    u.cash_sessions = reader.sessions_after(read_after_, kSyncBatchSize);
    full_ = is_full(u.cash_sessions.size(), kSyncBatchSize);
    next_.reset();
    last_read_.reset();
    if (u.cash_sessions.empty()) return;
    last_read_ = u.cash_sessions.back().session.id;
    if (read_after_ != stored_ || u.cash_sessions.front().session.status != "closed") return;
    std::int64_t last_closed = stored_;
    for (const SyncCashSession& s : u.cash_sessions) {
      if (s.session.status != "closed") break;
      last_closed = s.session.id;
    }
    next_ = last_closed;
  }
  bool full() const override { return full_; }
  void store(Db& db) const override {
    if (next_) set_setting(db, kSyncCursorSessionId, std::to_string(*next_));
  }
  void advance() override {
    if (next_) stored_ = *next_;
    if (last_read_) read_after_ = *last_read_;
  }

 private:
  std::int64_t stored_;
  std::int64_t read_after_;  // the next pass of this run reads after it
  bool full_ = false;
  std::optional<std::int64_t> next_;
  std::optional<std::int64_t> last_read_;
};

// Cash movements by id after sync.cursor.movement_id, which goes to the
// last one sent.
class MovementStream final : public Stream {
 public:
  explicit MovementStream(Db& db) : cursor_(read_int_setting(db, kSyncCursorMovementId, 0)) {}

  void read(UploadReader& reader, SyncUpload& u) override {
    u.cash_movements = reader.movements_after(cursor_, kSyncBatchSize);
    full_ = is_full(u.cash_movements.size(), kSyncBatchSize);
    next_.reset();
    if (!u.cash_movements.empty()) next_ = u.cash_movements.back().source_id;
  }
  bool full() const override { return full_; }
  void store(Db& db) const override {
    if (next_) set_setting(db, kSyncCursorMovementId, std::to_string(*next_));
  }
  void advance() override {
    if (next_) cursor_ = *next_;
  }

 private:
  std::int64_t cursor_;
  bool full_ = false;
  std::optional<std::int64_t> next_;
};

using Streams = std::array<Stream*, 5>;

// All of a pass's cursors in one transaction: either the pass counts as
// stored or it is sent again, never half of it.
void store_cursors(Db& db, const Streams& streams) {
  try {
    Transaction tx(db, Transaction::Kind::immediate);
    for (const Stream* s : streams) s->store(db);
    tx.commit();
  } catch (const DbError& e) {
    throw CommandError(fmt::format(
        "Los datos se enviaron, pero no se pudo guardar el avance del respaldo: {}", e.what()));
  }
}

void add_sent(SyncResult& totals, const SyncUpload& u) {
  totals.products += static_cast<std::int64_t>(u.products.size());
  totals.sales += static_cast<std::int64_t>(u.sales.size());
  totals.cash_sessions += static_cast<std::int64_t>(u.cash_sessions.size());
  totals.cash_movements += static_cast<std::int64_t>(u.cash_movements.size());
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

  // Sends one pass. None when the server accepted it; else how the run
  // ends (stopped, or refused with the text also stored as the last
  // error). A transport failure throws CommandError.
  std::optional<SyncResult> send(const SyncUpload& u);

  const AppContext& app_;
  const SyncOptions& options_;
  Db db_;
};

std::optional<SyncResult> Run::send(const SyncUpload& u) {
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
  return std::nullopt;
}

SyncResult Run::go() {
  const AppSettings settings = get_settings(db_);
  // The run's start ("" when the clock cannot be read).
  std::string now;
  if (options_.now) {
    now = *options_.now;
  } else {
    try {
      now = local_time_now(db_);
    } catch (const DbError&) {
    }
  }
  try_set_setting(db_, kSyncLastRunAt, now);

  UploadReader reader(db_);
  ProductStream products(db_, settings.sync_share_catalog);
  NewSaleStream sales(db_);
  CancellationStream cancellations(db_, reader, sales);
  SessionStream sessions(db_);
  MovementStream movements(db_);
  // In the order they read, and so in the order of the body's lists.
  const Streams streams{&products, &sales, &cancellations, &sessions, &movements};

  SyncResult totals;
  for (int pass = 0; pass < options_.max_passes; ++pass) {
    if (stopping()) return stopped_result();
    const SyncUpload u = timed(&SyncRunStats::reading, [&] {
      SyncUpload body;
      for (Stream* s : streams) s->read(reader, body);
      return body;
    });
    if (u.empty()) {
      // Nothing to send: only the cancellation cursor can have moved (to
      // the run's start). Nothing sent depends on it, so if it cannot be
      // stored the next run simply looks at the same cancellations again.
      try {
        for (const Stream* s : streams) s->store(db_);
      } catch (const DbError&) {
      }
      break;
    }
    if (std::optional<SyncResult> end = send(u)) return std::move(*end);
    store_cursors(db_, streams);
    for (Stream* s : streams) s->advance();
    add_sent(totals, u);
    if (std::none_of(streams.begin(), streams.end(), [](const Stream* s) { return s->full(); }))
      break;
  }

  try_set_setting(db_, kSyncLastOkAt, now);
  try_set_setting(db_, kSyncLastError, "");
  totals.ok = true;
  totals.message = summary(totals);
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
