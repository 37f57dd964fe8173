#include "sync/upload_records.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "common/json_text.h"
#include "common/utf8.h"

namespace kesto {

namespace {

template <class T>
struct IsNullable : std::false_type {};
template <class T>
struct IsNullable<std::optional<T>> : std::true_type {};

// The body, written straight into its text. Texts are escaped by
// common/json_text.h, like every other JSON text of the program. Numbers
// are not written as the JSON library writes them: its printing is not
// always the shortest (0.001298 comes out as 0.0012979999999999999), and
// the server has always been sent the shortest
// text that reads back as the same double, with a fraction or an exponent
// so that it reads as a number with decimals ("18.0").
class BodyText {
 public:
  explicit BodyText(std::string& out) : o_(out) {}

  // An object whose members `members()` writes.
  template <class Members>
  void object(Members members) {
    const bool outer_first = first_;
    first_ = true;
    o_ += '{';
    members();
    o_ += '}';
    first_ = outer_first;
  }

  // A member; an empty optional (a NULL column) leaves it out.
  template <class T>
  void member(std::string_view key, const T& v) {
    if constexpr (IsNullable<T>::value) {
      if (v) member(key, *v);
    } else {
      name(key);
      value(v);
    }
  }

  // A list of records, each written by `write(*this, row)`.
  template <class T, class Write>
  void member(std::string_view key, const std::vector<T>& rows, Write write) {
    name(key);
    o_ += '[';
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (k > 0) o_ += ',';
      write(*this, rows[k]);
    }
    o_ += ']';
  }

  // The same, left out when there are no rows.
  template <class T, class Write>
  void list(std::string_view key, const std::vector<T>& rows, Write write) {
    if (!rows.empty()) member(key, rows, write);
  }

 private:
  void name(std::string_view key) {
    if (!first_) o_ += ',';
    first_ = false;
    o_ += '"';
    o_ += key;
    o_ += "\":";
  }

  void value(const std::string& v) {
    // A text column may hold bytes that are not UTF-8 (written by another
    // program); JSON must be UTF-8, so they travel as U+FFFD.
    if (is_valid_utf8(v)) {
      append_json_string(o_, v);
    } else {
      append_json_string(o_, valid_utf8(v));
    }
  }
  void value(double v) {
    const std::size_t start = o_.size();
    fmt::format_to(std::back_inserter(o_), "{}", v);
    if (o_.find_first_of(".eEn", start) == std::string::npos) o_ += ".0";
  }
  void value(std::int64_t v) { fmt::format_to(std::back_inserter(o_), "{}", v); }
  void value(bool v) { o_ += v ? "true" : "false"; }

  std::string& o_;
  bool first_ = true;
};

void write_product(BodyText& j, const SyncProduct& p) {
  j.object([&] {
    j.member("sourceId", p.source_id);
    j.member("barcode", p.barcode);
    j.member("name", p.name);
    j.member("salePrice", p.sale_price);
    j.member("costPrice", p.cost_price);
    j.member("brand", p.brand);
    j.member("categoryName", p.category_name);
    j.member("description", p.description);
    j.member("unit", p.unit);
    j.member("minStock", p.min_stock);
    j.member("isActive", p.is_active);
    j.member("isBulk", p.is_bulk);
    j.member("stock", p.stock);
  });
}

void write_item(BodyText& j, const SyncSaleItem& i) {
  j.object([&] {
    j.member("itemName", i.item_name);
    j.member("itemBarcode", i.item_barcode);
    j.member("itemUnit", i.item_unit);
    j.member("quantity", i.quantity);
    j.member("unitPrice", i.unit_price);
    j.member("unitCost", i.unit_cost);
    j.member("discount", i.discount);
    j.member("lineTotal", i.line_total);
    j.member("isGeneric", i.is_generic);
  });
}

void write_sale(BodyText& j, const SyncSale& s) {
  j.object([&] {
    j.member("uid", s.uid);
    j.member("sourceId", s.source_id);
    j.member("folio", s.folio);
    j.member("subtotal", s.subtotal);
    j.member("discountTotal", s.discount_total);
    j.member("total", s.total);
    j.member("paymentMethod", s.payment_method);
    j.member("amountReceived", s.amount_received);
    j.member("changeGiven", s.change_given);
    j.member("status", s.status);
    j.member("cancelReason", s.cancel_reason);
    j.member("cashierName", s.cashier_name);
    j.member("notes", s.notes);
    j.member("soldAtLocal", s.sold_at_local);
    j.member("items", s.items, write_item);  // even when empty
  });
}

void write_session(BodyText& j, const SyncCashSession& sync) {
  const CashRegisterSession& s = sync.session;
  j.object([&] {
    j.member("uid", sync.uid);
    j.member("sourceId", s.id);
    j.member("openedAtLocal", s.opened_at);
    j.member("closedAtLocal", s.closed_at);
    j.member("openingAmount", s.opening_amount);
    j.member("closingAmount", s.closing_amount);
    j.member("expectedAmount", s.expected_amount);
    j.member("difference", s.difference);
    j.member("cashierName", s.cashier_name);
    j.member("notes", s.notes);
    j.member("status", s.status);
  });
}

void write_movement(BodyText& j, const SyncCashMovement& m) {
  j.object([&] {
    j.member("uid", m.uid);
    j.member("sourceId", m.source_id);
    j.member("sessionUid", m.session_uid);
    j.member("type", m.type);
    j.member("amount", m.amount);
    j.member("reason", m.reason);
    j.member("createdAtLocal", m.created_at_local);
  });
}

}  // namespace

std::string encode_upload(const SyncUpload& u) {
  std::string o;
  o.reserve(4096 + u.products.size() * 300 + u.sales.size() * 1500);
  BodyText j(o);
  j.object([&] {
    j.list("products", u.products, write_product);
    j.list("sales", u.sales, write_sale);
    j.list("cashSessions", u.cash_sessions, write_session);
    j.list("cashMovements", u.cash_movements, write_movement);
  });
  return o;
}

}  // namespace kesto
