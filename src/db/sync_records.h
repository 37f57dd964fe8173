// What the synchronisation reads: the records of one upload pass (products,
// sales with their lines, cash sessions and cash movements, each list read
// after its cursor in the order of its query), how many rows wait after the
// cursors, and the database clock the run stamps itself with.
//
// Identity on the server: a sale, session or movement carries `uid`, its id
// and its own insert time as stored ("15:2025-03-01 10:22:05"); both are
// fixed at insert, so every later upload of the row (after a cancellation,
// a session still open) carries the same one. Products carry only their id.
//
// Easy to break: a row whose required column is NULL or of another type
// fails the whole read with the engine's text (the run then ends with it);
// it is never sent half-filled. A number that is not finite cannot be JSON
// and fails the read the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/cash.h"
#include "db/connection.h"

namespace kesto {

// Rows per stream per pass, bound into every read's LIMIT.
inline constexpr std::int64_t kSyncBatchSize = 200;

std::string sync_uid(std::int64_t id, std::string_view local_time);

struct SyncProduct {
  std::int64_t source_id = 0;
  std::optional<std::string> barcode;
  std::string name;
  double sale_price = 0;
  std::optional<double> cost_price;
  std::optional<std::string> brand;
  std::optional<std::string> category_name;
  std::optional<std::string> description;
  std::string unit;
  std::optional<double> min_stock;
  bool is_active = true;
  bool is_bulk = false;
  std::optional<double> stock;
  std::string updated_at;       // read for the time cursor, not sent
  std::int64_t change_seq = 0;  // read for the cursor, not sent
};

struct SyncSaleItem {
  std::string item_name;
  std::optional<std::string> item_barcode;
  std::string item_unit;
  double quantity = 0;
  double unit_price = 0;
  std::optional<double> unit_cost;
  double discount = 0;
  double line_total = 0;
  bool is_generic = false;
};

struct SyncSale {
  std::string uid;
  std::int64_t source_id = 0;
  std::optional<std::string> folio;
  double subtotal = 0;
  double discount_total = 0;
  double total = 0;
  std::string payment_method;
  std::optional<double> amount_received;
  std::optional<double> change_given;
  std::string status;
  std::optional<std::string> cancel_reason;
  std::string cashier_name;
  std::optional<std::string> notes;
  std::string sold_at_local;
  // The first kSyncBatchSize lines by line id: the server takes no more of
  // one sale (the shop's database keeps every line).
  std::vector<SyncSaleItem> items;
  std::optional<std::string> cancelled_at;  // read for the time cursor, not sent
  std::optional<std::int64_t> cancel_seq;   // read for the cursor, not sent
};

// The stored session as it is; its times are sent as the local times they
// are.
struct SyncCashSession {
  std::string uid;
  CashRegisterSession session;
};

struct SyncCashMovement {
  std::string uid;
  std::int64_t source_id = 0;
  std::string session_uid;
  std::string type;
  double amount = 0;
  std::string reason;
  std::string created_at_local;
};

// The reads of one synchronisation run, on the run's connection: each
// statement is prepared once and bound again for every pass.
class UploadReader {
 public:
  explicit UploadReader(Db& db);

  // Products changed after the sequence number `after_seq`, in sequence
  // order, active or not.
  std::vector<SyncProduct> products_after(std::int64_t after_seq, std::int64_t limit);
  // Sales with an id above `after_id`, in id order, each with its lines.
  std::vector<SyncSale> sales_after(std::int64_t after_id, std::int64_t limit);
  // Sales cancelled after the sequence number `after_seq`, in the order of
  // their cancellation numbers, each with its lines; only those with an id
  // up to `max_id` (sent before), and of those above `old_id` only the ones
  // numbered after `recent_after` (see sync/sync_run.cpp).
  std::vector<SyncSale> cancellations_after(std::int64_t after_seq, std::int64_t max_id,
                                            std::int64_t old_id, std::int64_t recent_after,
                                            std::int64_t limit);
  // The greatest cancellation number given so far (0 when none).
  std::int64_t last_cancellation();
  // Sessions with an id above `after_id`, open and closed, in id order.
  std::vector<SyncCashSession> sessions_after(std::int64_t after_id, std::int64_t limit);
  // Movements with an id above `after_id` whose session row exists, in id order.
  std::vector<SyncCashMovement> movements_after(std::int64_t after_id, std::int64_t limit);

 private:
  std::vector<SyncSale> read_sales(Statement& st);

  Statement products_;
  Statement sales_;
  Statement cancellations_;
  Statement last_cancellation_;
  Statement items_;
  Statement sessions_;
  Statement movements_;
};

// How many rows wait after the cursors, as the backup tab shows them (not
// capped at a pass). Each throws DbError when the count cannot be taken.

// Products changed after the sequence number `after_seq`.
std::int64_t count_products_after(Db& db, std::int64_t after_seq);
// Sales with an id above `after_id`, plus the ones up to it cancelled after
// the sequence number `after_cancel_seq` (sent again in their new state).
std::int64_t count_sales_to_send(Db& db, std::int64_t after_id, std::int64_t after_cancel_seq);
// Sessions with an id above `after_id`.
std::int64_t count_sessions_after(Db& db, std::int64_t after_id);
// Movements with an id above `after_id`.
std::int64_t count_movements_after(Db& db, std::int64_t after_id);

}  // namespace kesto
