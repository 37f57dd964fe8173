// The upload's records and the reads that fill them. One pass of the
// synchronisation sends one SyncUpload: products, sales with their lines,
// cash sessions and cash movements, each list read after its cursor in the
// order of its query.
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

struct SyncUpload {
  std::vector<SyncProduct> products;
  std::vector<SyncSale> sales;
  std::vector<SyncCashSession> cash_sessions;
  std::vector<SyncCashMovement> cash_movements;
  bool empty() const {
    return products.empty() && sales.empty() && cash_sessions.empty() && cash_movements.empty();
  }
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
  // numbered after `recent_after` (see sync_run.cpp).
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

// The body of one pass: compact UTF-8 JSON, lists in the order products,
// sales, cashSessions, cashMovements, each present only when not empty;
// members in record order; a NULL column leaves its member out.
std::string encode_upload(const SyncUpload& upload);

}  // namespace kesto
