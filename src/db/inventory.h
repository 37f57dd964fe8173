// Stock and its ledger. A product has at most one `stock` row (none counts
// as 0) and every change the program makes to it leaves one
// `inventory_movement` row with the signed quantity and the stock before and
// after. Movement rows are only ever inserted.
//
// Rules that are easy to break, for every writer of the ledger (the sales
// and purchase writers use StockLedger below):
// - quantities are stored through round_stock (common/quantity.h), the stock
//   row and the movement's previous and new stock alike, so that a product
//   sold out by fractions reads 0 and new = previous + quantity holds to six
//   decimals;
// - the movement's quantity is the rounded difference new - previous, not
//   the quantity asked for: a change below the stock's precision moves
//   nothing and its movement says 0;
// - stock stays within kMaxStock, where that rounding is exact; a change
//   that would leave it is refused ("Cantidad de stock fuera de rango");
// - the previous stock is read inside the writer's transaction, which takes
//   the write lock first (Transaction::Kind::immediate); a failed read ends
//   the transaction with its error, only a missing row counts as 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_context.h"
#include "db/connection.h"

namespace kesto {

inline constexpr const char* kStockOutOfRange = "Cantidad de stock fuera de rango";

enum class MovementKind { sale, cancel, adjustment, restock, initial, conciliation };

// The value stored in inventory_movement.type.
std::string_view movement_type(MovementKind kind);

struct StockMovement {
  std::int64_t product_id = 0;
  MovementKind kind = MovementKind::adjustment;
  double quantity = 0;
  std::optional<std::int64_t> reference_id;
  std::optional<std::string> reason;
  double previous_stock = 0;
  double new_stock = 0;
};

struct ConciliationInput {
  std::int64_t product_id = 0;
  double new_quantity = 0;
  std::string reason;
};

struct LowStockItem {
  std::int64_t product_id = 0;
  std::string product_name;
  std::optional<std::string> barcode;
  double quantity = 0;
  double min_stock = 0;
};

struct NegativeStockItem {
  std::int64_t product_id = 0;
  std::string product_name;
  std::optional<std::string> barcode;
  double quantity = 0;
};

// The stored stock of a product, or none when it has no stock row. A failed
// read throws: it must never pass for a stock of 0.
std::optional<double> query_stock_quantity(Db& db, std::int64_t product_id);

// Inserts one movement row as given (already rounded by the caller through
// movement_to_quantity or the like); created_at is left to the table.
void insert_movement(Db& db, const StockMovement& movement);

// Writes the product's stock row with `quantity`, inserting it when missing.
void write_stock(Db& db, std::int64_t product_id, double quantity);

// The movement that sets a product's stock to `new_quantity`, from the
// stock read now (0 without a row): previous and new rounded, quantity their
// rounded difference. Throws CommandError for a quantity that cannot be
// stored as a finite number.
StockMovement movement_to_quantity(Db& db, std::int64_t product_id, double new_quantity,
                                   MovementKind kind, std::optional<std::string> reason);

// A manual adjustment of one product's stock; any quantity, negative ones
// included, and the reason exactly as given.
void quick_update_stock(const AppContext& app, std::int64_t product_id, double new_quantity,
                        const std::string& reason);
// Setting a counted quantity, the way negative stock is cleared.
void conciliate_stock(const AppContext& app, const ConciliationInput& input);

// Active products with a minimum whose stock (0 without a row) is strictly
// below it, largest shortfall first.
std::vector<LowStockItem> get_low_stock(const AppContext& app);
// Stock rows below 0, inactive products included, most negative first.
std::vector<NegativeStockItem> get_negative_stock(const AppContext& app);

// Moves stock by a signed quantity inside the caller's transaction, with its
// movement, for writers that move many lines at once (a sale, its
// cancellation, a purchase); its three statements (read the stock, add the
// movement, write the stock) are prepared once, for any number of products.
class StockLedger {
 public:
  explicit StockLedger(Db& db);
  // Reads the product's stock (0 without a stock row; a failed read
  // throws), rounds it and the stock it becomes, refuses with
  // kStockOutOfRange when either is beyond what the ledger holds, then adds
  // the movement (its quantity the rounded difference, with the stock before
  // and after) and writes the new stock, creating the row when missing.
  // Answers the new stock.
  double move(std::int64_t product_id, double quantity, MovementKind kind,
              std::optional<std::int64_t> reference_id, const std::optional<std::string>& reason);

 private:
  Statement read_;
  Statement movement_;
  Statement write_;
};

}  // namespace kesto
