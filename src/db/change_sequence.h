// The local change sequence: one counter in the file (`change_sequence`)
// that rises by one at every write of a product's `updated_at` (insert
// included) and of a sale's `cancelled_at`, and whose new value the written
// row keeps (`product.change_seq`, `sale.cancel_seq`). The upload follows
// these numbers instead of the times: a clock set back, or two writes in one
// second, cannot put a change behind a cursor that has already passed it.
//
// Why it holds: triggers do the counting, so every writer of the file counts
// (any program, any connection, plain SQL). The counter is raised inside the
// writer's own transaction, which holds SQLite's write lock from that moment
// to its commit, so no two writers ever get the same number, and a number is
// visible to a reader only with every smaller one already committed.
//
// A sale at the counter costs nothing more: the insert trigger on `sale`
// runs only for a row inserted already cancelled.
#pragma once

#include <cstdint>

#include "db/connection.h"

namespace kesto {

// Upload cursor keys. The sequence cursors are the ones the upload follows.
// Beside them it still writes the time cursors (product_updated_at,
// cancelled_at) for whatever reads them; the ids that went with those times
// in the last release (product_id, cancelled_sale_id) are only read, by the
// upgrade below.
inline constexpr const char* kSyncCursorProductUpdatedAt = "sync.cursor.product_updated_at";
inline constexpr const char* kSyncCursorProductId = "sync.cursor.product_id";
inline constexpr const char* kSyncCursorCancelledAt = "sync.cursor.cancelled_at";
inline constexpr const char* kSyncCursorCancelledSaleId = "sync.cursor.cancelled_sale_id";
inline constexpr const char* kSyncCursorProductSeq = "sync.cursor.product_seq";
inline constexpr const char* kSyncCursorCancelSeq = "sync.cursor.cancel_seq";

// Creates the counter and puts its triggers in place (again, when they are
// not as written here). Rows that carry no number yet get one, in the order
// the time cursors walked them: products by (updated_at, id), cancelled sales
// by (cancelled_at, id). When the counter is new (a file of an earlier
// version), the sequence cursors are set where the stored time cursors were,
// so nothing already sent goes again. One transaction; the columns must
// exist (run_schema adds them first).
void ensure_change_sequence(Db& db);

// The counter's value: the last number given (0 before any).
std::int64_t last_change_seq(Db& db);

}  // namespace kesto
