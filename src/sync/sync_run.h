// The synchronisation run: everything that changed since the last accepted
// upload goes to the server in passes of at most 200 rows per stream, each
// pass one request, and the cursors in `app_setting` move only after the
// server has accepted a pass with a 2xx status. The body of `sync_now` and
// of the automatic synchronisation.
//
// What the cursors promise: no row is ever skipped, at the price of a few
// rows sent twice (under the same identity, which the server expects).
// - Products go in the order of their change numbers (change_sequence.h),
//   after sync.cursor.product_seq. The numbers come from a counter, not the
//   clock: an edit made while the clock is set back is still after the
//   cursor, and no two changes share a number.
// - Sales go twice over: new ones by id after sync.cursor.sale_id, and those
//   cancelled after they were sent again, in the order of their cancellation
//   numbers after sync.cursor.cancel_seq. Once every sale is sent and no
//   cancellation waits, that cursor goes to the last number a cancellation
//   had when the run began: any sale cancelled before then was read (and
//   sent) cancelled. It never moves when no sale was cancelled.
// - The time cursors (sync.cursor.product_updated_at, sync.cursor.cancelled_at)
//   are still written beside them, and no longer read.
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
#include "db/change_sequence.h"
#include "db/connection.h"
#include "sync/server_client.h"

namespace kesto {

inline constexpr const char* kSyncLastRunAt = "sync.last_run_at";
inline constexpr const char* kSyncLastOkAt = "sync.last_ok_at";
inline constexpr const char* kSyncLastError = "sync.last_error";
inline constexpr const char* kSyncCursorSaleId = "sync.cursor.sale_id";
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
  int max_passes = kSyncMaxPasses;
  // The run's start as a local time text (sync.last_run_at), in place of the
  // database's clock (tests).
  std::optional<std::string> now;
  const std::atomic<bool>* stop = nullptr;  // set when the program closes
  SyncRunStats* stats = nullptr;
};

// What the reply to one upload pass says: none when the server accepted it
// (a 2xx answer to a request that carried the credential), else the text the
// run ends with. An error body is read only for a 4xx (read_api_error).
std::optional<std::string> upload_refusal(const ServerReply& reply);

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
