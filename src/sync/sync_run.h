// The synchronisation run: everything that changed since the last accepted
// upload goes to the server in passes of at most 200 rows per stream, each
// pass one request, and the cursors in `app_setting` move only after the
// server has accepted a pass with a 2xx status. The body of `sync_now` and
// of the automatic synchronisation.
//
// What the cursors promise: no row is ever skipped, at the price of a few
// rows sent twice (under the same identity, which the server expects).
// - Products go in (updated_at, id) order, after the pair stored in
//   sync.cursor.product_updated_at and sync.cursor.product_id, so rows that
//   share one updated_at are never cut apart by a page.
// - Sales go twice over: new ones by id after sync.cursor.sale_id, and those
//   cancelled after they were sent again, in (cancelled_at, id) order after
//   sync.cursor.cancelled_at and sync.cursor.cancelled_sale_id. Once every
//   sale is sent and no cancellation waits, that cursor jumps to the run's
//   settled time: any sale cancelled before it was read (and sent) cancelled.
// - A text cursor never passes a row written less than a minute before the
//   run began ("settled"): a row written in the same second as the cursor, or
//   committed a moment after the read, would otherwise fall behind it. Such
//   rows are sent and sent again by the next run.
// - Sessions: the cursor stops before the first open one (sent every run
//   until it is closed); movements go by id.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/app_context.h"
#include "db/connection.h"
#include "sync/server_client.h"

namespace kesto {

inline constexpr const char* kSyncLastRunAt = "sync.last_run_at";
inline constexpr const char* kSyncLastOkAt = "sync.last_ok_at";
inline constexpr const char* kSyncLastError = "sync.last_error";
inline constexpr const char* kSyncCursorProductUpdatedAt = "sync.cursor.product_updated_at";
inline constexpr const char* kSyncCursorProductId = "sync.cursor.product_id";
inline constexpr const char* kSyncCursorSaleId = "sync.cursor.sale_id";
inline constexpr const char* kSyncCursorCancelledAt = "sync.cursor.cancelled_at";
inline constexpr const char* kSyncCursorCancelledSaleId = "sync.cursor.cancelled_sale_id";
inline constexpr const char* kSyncCursorSessionId = "sync.cursor.session_id";
inline constexpr const char* kSyncCursorMovementId = "sync.cursor.movement_id";

inline constexpr int kSyncMaxPasses = 50;

struct SyncResult {
  bool ok = false;
  std::int64_t products = 0;
  std::int64_t sales = 0;
  std::int64_t cash_sessions = 0;
  std::int64_t cash_movements = 0;
  std::string message;
  // The run was told to stop (the program is closing) and ended without
  // writing anything more; nobody reads such a result.
  bool stopped = false;
};

// Where a run's time went, for the benchmark.
struct SyncRunStats {
  std::chrono::nanoseconds reading{0};
  std::chrono::nanoseconds encoding{0};
  std::chrono::nanoseconds waiting{0};
  int passes = 0;  // requests made
  std::size_t bytes_sent = 0;
  std::size_t largest_body = 0;
};

struct SyncOptions {
  std::chrono::milliseconds timeout{30000};  // of each upload request
  // How old a row's time must be before a text cursor may pass it.
  std::chrono::seconds settle{60};
  int max_passes = kSyncMaxPasses;
  // The run's start as a local time text, in place of the database's clock
  // (tests, to put runs and rows in a known order).
  std::optional<std::string> now;
  const std::atomic<bool>* stop = nullptr;  // set when the program closes
  SyncRunStats* stats = nullptr;
};

// What the reply to one upload pass says: none when the server accepted it
// (a 2xx answer to a request that carried the credential), else the text the
// run ends with. An error body is read only for a 4xx (read_api_error).
std::optional<std::string> upload_refusal(const ServerReply& reply);

// The signed decimal stored under `key`; 0 when absent or not a number.
std::int64_t setting_i64(Db& db, const char* key);

// Runs one synchronisation. Server failures are answered inside the result
// (ok false, its message also stored under sync.last_error); a database
// failure, or a module that cannot be loaded, throws CommandError with its
// text, also when the server has accepted passes whose cursors could then
// not be stored.
SyncResult run_sync(const AppContext& app, const SyncOptions& options = {});

// The same for the background thread: a failure that would be the command's
// error is stored under sync.last_error instead, so it does not go unseen.
void run_automatic_sync(const AppContext& app, const SyncOptions& options = {});

}  // namespace kesto
