// Catalogue writes whose data comes from the maker's server: the products of
// a backed-up catalogue added to this one, and the corrected names the
// server publishes for barcodes.
//
// Easy to break:
// - a restore adds, never changes: a product whose barcode any product here
//   already has (active or not), or, without a barcode, whose name a product
//   without barcode already has under SQLite's lower(), is left alone. If
//   that check itself fails the whole restore fails: going on could insert
//   the duplicate it was meant to stop;
// - the restore is one transaction, all or nothing;
// - a rename touches only a product nobody in the shop has edited
//   (updated_at still equal to created_at), tested in the UPDATE itself, so
//   an edit made after the product was read is never overwritten; it leaves
//   updated_at alone, so the product stays never edited.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.h"

namespace kesto {

inline constexpr const char* kRestoredReason = "Restaurado del respaldo";

// One product of a backed-up catalogue, as its reader made it: texts trimmed
// where they are matched (name, barcode, category), numbers finite, the
// stock within what the ledger keeps (common/quantity.h).
struct RestoreProduct {
  std::string name;  // not empty
  std::optional<std::string> barcode;
  std::optional<std::string> category;
  double sale_price = 0;
  std::optional<double> cost_price;
  std::optional<std::string> brand;
  std::optional<std::string> description;
  std::string unit = "pz";
  std::optional<double> min_stock;
  bool is_bulk = false;
  double stock = 0;
};

// A restore in progress: one transaction, begun when the writer is made
// (taking the write lock first) and rolled back unless commit() ends it.
// add() puts in one product unless the catalogue holds it already (products
// added earlier by this writer count as held): active, with its category
// (created when missing), its stock row and, for a stock other than 0, an
// "initial" movement from 0. Every failure throws DbError, and the writer's
// end without commit() leaves the catalogue as it was.
class RestoreWriter {
 public:
  explicit RestoreWriter(Db& db);
  ~RestoreWriter();
  RestoreWriter(const RestoreWriter&) = delete;
  RestoreWriter& operator=(const RestoreWriter&) = delete;

  // Whether the product was added.
  bool add(const RestoreProduct& product);
  void commit();
  std::int64_t added() const { return added_; }

 private:
  struct Statements;
  Db& db_;
  Transaction tx_;
  std::unique_ptr<Statements> st_;
  std::int64_t added_ = 0;
};

struct BarcodeProduct {
  std::int64_t id = 0;
  std::string name;
  bool never_edited = false;
};

// The product with exactly this barcode; none when no product has it.
// Throws DbError when the read fails.
std::optional<BarcodeProduct> find_product_by_exact_barcode(Db& db, std::string_view barcode);

// Sets the product's name while it is still never edited; answers whether
// it was renamed. Throws DbError when the statement fails.
bool rename_never_edited_product(Db& db, std::int64_t id, std::string_view name);

}  // namespace kesto
