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
// - the restore is one transaction, all or nothing, and holds the write
//   lock only to write: the duplicates are looked for before, on a read
//   snapshot, and looked for again under the lock only when the change
//   sequence moved in between (a product added, or edited: every edit of a
//   barcode or a name writes updated_at; the server's renames touch only
//   products with a barcode, whose names no check reads, and products are
//   never deleted), so a sale at the counter waits for the writing alone;
// - the products are written with one statement per table, each product
//   numbered in the change sequence by the restore itself (the trigger
//   keeps a number that is exactly the next one): per-product statements
//   made a sale wait seconds at 200 000 products;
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
#include <vector>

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

// Adds, in one transaction, each product of `products` (in their order)
// that the catalogue does not hold already (one added earlier in the list
// counts as held): active, with its category (created when missing), its
// stock row and, for a stock other than 0, an "initial" movement from 0.
// Answers how many were added. Every failure throws DbError and leaves the
// catalogue as it was.
std::int64_t add_restored_products(Db& db, const std::vector<RestoreProduct>& products);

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
