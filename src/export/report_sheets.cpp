#include "export/report_sheets.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "common/utf8.h"
#include "db/customers.h"
#include "db/date_range.h"

namespace kesto {

namespace {

using K = ColumnKind;

// The period test on a stored local time, both ends inclusive, in the form
// the column's index serves (date_range.h).
std::string in_period(std::string_view column) {
  return date_from_condition(column, "?1") + " AND " + date_to_condition(column, "?2");
}

constexpr std::string_view kSaleStatusSql =
    "CASE s.status WHEN 'completed' THEN 'Cobrada' WHEN 'cancelled' THEN 'Cancelada' "
    "ELSE 'Pendiente' END";

std::string yes_no(std::string_view column) {
  return fmt::format("CASE WHEN {} = 1 THEN 'Sí' ELSE 'No' END", column);
}

}  // namespace

std::string payment_method_case_sql(std::string_view column) {
  return fmt::format(
      "CASE {0} WHEN 'cash' THEN 'Efectivo' WHEN 'card' THEN 'Tarjeta' "
      "WHEN 'transfer' THEN 'Transferencia' WHEN 'terminal' THEN 'Terminal' "
      "WHEN 'mixed' THEN 'Mixto' WHEN 'credit' THEN 'Fiado' ELSE {0} END",
      column);
}

std::vector<ReportSheet> report_sheets() {
  std::vector<ReportSheet> s;
  s.push_back(
      {"ventas",
       "Ventas",
       "ventas",
       {{"Folio", K::text},
        {"Fecha", K::datetime},
        {"Cajero", K::text},
        {"Cliente", K::text},
        {"Forma de pago", K::text},
        {"Artículos", K::integer},
        {"Subtotal", K::money},
        {"Descuento", K::money},
        {"Total", K::money},
        {"Recibido", K::money},
        {"Cambio", K::money},
        {"Referencia", K::text},
        {"Estado", K::text},
        {"Cancelada el", K::datetime},
        {"Motivo de cancelación", K::text},
        {"Canceló", K::text}},
       fmt::format(
           "SELECT s.folio, s.created_at, s.cashier_name, COALESCE(c.name, s.customer_info), "
           "{}, (SELECT COUNT(*) FROM sale_item si WHERE si.sale_id = s.id), "
           "s.subtotal, s.discount_total, s.total, s.amount_received, s.change_given, "
           "s.payment_reference, {}, s.cancelled_at, s.cancel_reason, s.cancelled_by "
           "FROM sale s LEFT JOIN customer c ON c.id = s.customer_id "
           "WHERE {} ORDER BY s.created_at, s.id",
           payment_method_case_sql("s.payment_method"), kSaleStatusSql, in_period("s.created_at")),
       true});
  s.push_back(
      {"ventas",
       "Detalle de ventas",
       "detalle-de-ventas",
       {{"Folio", K::text},
        {"Fecha", K::datetime},
        {"Producto", K::text},
        {"Código", K::text},
        {"Categoría", K::text, ProductField::category},
        {"Cantidad", K::quantity},
        {"Unidad", K::text},
        {"Precio unitario", K::money},
        {"Costo unitario", K::money},
        {"Descuento", K::money},
        {"Importe", K::money},
        {"Utilidad", K::money},
        {"Venta rápida", K::text},
        {"Estado de la venta", K::text}},
       // A sale's lines are written together, so their ids run in the
       // order of the sales': ordering by the sale's id before the
       // line's gives the same order as by the line's alone, and lets
       // the rows come straight out of the indexes, unsorted.
       fmt::format("SELECT s.folio, s.created_at, si.item_name, si.item_barcode, si.product_id, "
                   "si.quantity, si.item_unit, si.unit_price, si.unit_cost, si.discount, "
                   "si.line_total, CASE WHEN si.unit_cost IS NULL THEN NULL "
                   "ELSE ROUND(si.line_total - si.quantity * si.unit_cost, 2) END, {}, {} "
                   "FROM sale s JOIN sale_item si ON si.sale_id = s.id "
                   "WHERE {} ORDER BY s.created_at, s.id, si.id",
                   yes_no("si.is_generic"), kSaleStatusSql, in_period("s.created_at")),
       true});
  s.push_back(
      {"caja",
       "Cortes de caja",
       "cortes-de-caja",
       {{"Caja", K::integer},
        {"Apertura", K::datetime},
        {"Cierre", K::datetime},
        {"Cajero", K::text},
        {"Fondo inicial", K::money},
        {"Ventas", K::integer},
        {"Total vendido", K::money},
        {"Esperado en caja", K::money},
        {"Contado", K::money},
        {"Diferencia", K::money},
        {"Estado", K::text},
        {"Notas", K::text}},
       // Ties on the opening time keep the order the sessions were opened in.
       fmt::format("SELECT cs.id, cs.opened_at, cs.closed_at, cs.cashier_name, cs.opening_amount, "
                   "(SELECT COUNT(*) FROM sale s WHERE s.session_id = cs.id AND s.status = "
                   "'completed'), "
                   "(SELECT COALESCE(SUM(s.total), 0) FROM sale s WHERE s.session_id = cs.id AND "
                   "s.status = 'completed'), "
                   "cs.expected_amount, cs.closing_amount, cs.difference, "
                   "CASE cs.status WHEN 'open' THEN 'Abierta' ELSE 'Cerrada' END, cs.notes "
                   "FROM cash_register_session cs WHERE {} ORDER BY cs.opened_at, cs.id",
                   in_period("cs.opened_at")),
       true});
  s.push_back({"caja",
               "Entradas y retiros",
               "entradas-y-retiros",
               {{"Fecha", K::datetime},
                {"Caja", K::integer},
                {"Tipo", K::text},
                {"Monto", K::money},
                {"Motivo", K::text},
                {"Cajero", K::text}},
               fmt::format("SELECT m.created_at, m.session_id, "
                           "CASE m.type WHEN 'entry' THEN 'Entrada' ELSE 'Retiro' END, m.amount, "
                           "m.reason, m.cashier_name FROM cash_movement m "
                           "WHERE {} ORDER BY m.created_at, m.id",
                           in_period("m.created_at")),
               true});
  s.push_back(
      {"compras",
       "Compras",
       "compras",
       {{"Compra", K::integer},
        {"Fecha", K::datetime},
        {"Proveedor", K::text},
        {"Artículos", K::integer},
        {"Total", K::money},
        {"Pagado", K::money},
        {"Por pagar", K::money},
        {"Estado de pago", K::text},
        {"Forma de pago", K::text},
        {"Notas", K::text}},
       fmt::format(
           "SELECT po.id, po.order_date, po.supplier_name, "
           "(SELECT COUNT(*) FROM purchase_order_item i WHERE i.purchase_order_id = po.id), "
           "po.total_amount, po.amount_paid, ROUND(po.total_amount - po.amount_paid, 2), "
           "CASE po.payment_status WHEN 'paid' THEN 'Pagada' WHEN 'partial' THEN "
           "'Pago parcial' ELSE 'Pendiente' END, {}, po.notes "
           "FROM purchase_order po WHERE {} ORDER BY po.order_date, po.id",
           payment_method_case_sql("po.payment_method"), in_period("po.order_date")),
       true});
  s.push_back({"compras",
               "Detalle de compras",
               "detalle-de-compras",
               {{"Compra", K::integer},
                {"Fecha", K::datetime},
                {"Proveedor", K::text},
                {"Producto", K::text},
                {"Código", K::text},
                {"Cantidad", K::quantity},
                {"Costo unitario", K::money},
                {"Importe", K::money}},
               fmt::format("SELECT po.id, po.order_date, po.supplier_name, i.product_name, "
                           "p.barcode, i.quantity, i.cost_price, i.line_total "
                           "FROM purchase_order po "
                           "JOIN purchase_order_item i ON i.purchase_order_id = po.id "
                           "LEFT JOIN product p ON p.id = i.product_id "
                           "WHERE {} ORDER BY po.order_date, i.id",
                           in_period("po.order_date")),
               true});
  s.push_back(
      {"clientes",
       "Abonos de clientes",
       "abonos-de-clientes",
       {{"Fecha", K::datetime},
        {"Cliente", K::text},
        {"Monto", K::money},
        {"Forma de pago", K::text},
        {"Referencia", K::text},
        {"Notas", K::text},
        {"Cajero", K::text}},
       fmt::format("SELECT cp.created_at, c.name, cp.amount, {}, cp.reference, cp.notes, "
                   "cp.cashier_name FROM customer_payment cp "
                   "JOIN customer c ON c.id = cp.customer_id "
                   "WHERE {} ORDER BY cp.created_at, cp.id",
                   payment_method_case_sql("cp.payment_method"), in_period("cp.created_at")),
       true});
  s.push_back({"clientes",
               "Saldos de clientes",
               "saldos-de-clientes",
               {{"Cliente", K::text},
                {"Teléfono", K::text},
                {"Límite de crédito", K::money},
                {"Saldo", K::money},
                {"Último fiado", K::datetime},
                {"Último abono", K::datetime},
                {"Activo", K::text},
                {"Notas", K::text}},
               fmt::format("SELECT c.name, c.phone, c.credit_limit, ROUND({}, 2), "
                           "(SELECT MAX(s.created_at) FROM sale s WHERE s.customer_id = c.id AND "
                           "s.payment_method = 'credit' AND s.status = 'completed'), "
                           "(SELECT MAX(cp.created_at) FROM customer_payment cp WHERE "
                           "cp.customer_id = c.id), {}, c.notes "
                           "FROM customer c ORDER BY c.name, c.id",
                           kCustomerBalanceSql, yes_no("c.is_active")),
               false});
  s.push_back({"inventario",
               "Existencias",
               "existencias",
               {{"Producto", K::text},
                {"Código", K::text},
                {"Categoría", K::text},
                {"Proveedor", K::text},
                {"Unidad", K::text},
                {"Existencia", K::quantity},
                {"Mínimo", K::quantity},
                {"Costo", K::money},
                {"Precio", K::money},
                {"Valor a costo", K::money},
                {"Valor a precio", K::money},
                {"Bajo el mínimo", K::text},
                {"Activo", K::text}},
               fmt::format("SELECT p.name, p.barcode, cat.name, sup.name, p.unit, "
                           "COALESCE(st.quantity, 0), p.min_stock, p.cost_price, p.sale_price, "
                           "ROUND(COALESCE(st.quantity, 0) * COALESCE(p.cost_price, 0), 2), "
                           "ROUND(COALESCE(st.quantity, 0) * p.sale_price, 2), "
                           "CASE WHEN p.min_stock IS NOT NULL AND COALESCE(st.quantity, 0) < "
                           "p.min_stock THEN 'Sí' ELSE 'No' END, {} "
                           "FROM product p LEFT JOIN stock st ON st.product_id = p.id "
                           "LEFT JOIN category cat ON cat.id = p.category_id "
                           "LEFT JOIN supplier sup ON sup.id = p.supplier_id "
                           "ORDER BY p.name, p.id",
                           yes_no("p.is_active")),
               false});
  s.push_back(
      {"inventario",
       "Movimientos de inventario",
       "movimientos-de-inventario",
       {{"Fecha", K::datetime},
        {"Producto", K::text, ProductField::name, true},
        {"Código", K::text, ProductField::barcode, true},
        {"Tipo", K::text},
        {"Cantidad", K::quantity},
        {"Antes", K::quantity},
        {"Después", K::quantity},
        {"Referencia", K::text},
        {"Motivo", K::text}},
       fmt::format("SELECT m.created_at, m.product_id, m.product_id, "
                   "CASE m.type WHEN 'sale' THEN 'Venta' WHEN 'cancel' THEN 'Cancelación' "
                   "WHEN 'adjustment' THEN 'Ajuste' WHEN 'restock' THEN 'Compra' "
                   "WHEN 'initial' THEN 'Inventario inicial' WHEN 'conciliation' THEN 'Conteo' "
                   "ELSE m.type END, m.quantity, m.previous_stock, m.new_stock, "
                   "CASE WHEN m.type IN ('sale', 'cancel') THEN "
                   "(SELECT s.folio FROM sale s WHERE s.id = m.reference_id) "
                   "WHEN m.type = 'restock' THEN 'Compra #' || m.reference_id END, m.reason "
                   "FROM inventory_movement m WHERE {} ORDER BY m.created_at, m.id",
                   in_period("m.created_at")),
       true});
  return s;
}

std::vector<ReportSheet> filter_sheets_by_groups(const std::vector<ReportSheet>& sheets,
                                                 const std::vector<std::string>& groups) {
  std::vector<ReportSheet> out;
  for (const ReportSheet& s : sheets)
    if (std::find(groups.begin(), groups.end(), s.group) != groups.end()) out.push_back(s);
  return out;
}

CellView view_of(const CellValue& cell) {
  if (const double* n = std::get_if<double>(&cell)) return CellView::of(*n);
  if (const std::string* t = std::get_if<std::string>(&cell))
    return t->empty() ? CellView::none() : CellView::of(std::string_view(*t));
  return CellView::none();
}

// --- Reading ---

struct ReportQueries::ProductFacts {
  struct Facts {
    bool present = false;
    std::string name, barcode, category;  // empty: no value
  };
  // Ids are handed out one after another, so a table indexed by id is
  // dense; a file whose ids are far apart falls back to a hash map.
  std::vector<Facts> dense;
  std::unordered_map<std::int64_t, Facts> sparse;

  explicit ProductFacts(Db& db) {
    std::int64_t count = 0, max_id = 0;
    {
      Statement st = db.prepare("SELECT COUNT(*), COALESCE(MAX(id), 0) FROM product");
      st.step();
      count = st.get_i64(0);
      max_id = st.get_i64(1);
    }
    const bool use_dense = max_id >= 0 && max_id <= 2 * count + 1024;
    if (use_dense) dense.resize(static_cast<std::size_t>(max_id) + 1);
    Statement st = db.prepare(
        "SELECT p.id, p.name, p.barcode, c.name FROM product p "
        "LEFT JOIN category c ON c.id = p.category_id");
    auto text = [&](int col) {
      if (st.column_type(col) != SQLITE_TEXT) return std::string();
      std::string t = st.get_text(col);
      return is_valid_utf8(t) ? t : valid_utf8(t);
    };
    while (st.step()) {
      const std::int64_t id = st.get_i64(0);
      Facts f{true, text(1), text(2), text(3)};
      if (use_dense && id >= 0 && id <= max_id)
        dense[static_cast<std::size_t>(id)] = std::move(f);
      else
        sparse.emplace(id, std::move(f));
    }
  }

  const std::string* field(std::int64_t id, ProductField f) const {
    const Facts* facts = nullptr;
    if (id >= 0 && static_cast<std::uint64_t>(id) < dense.size()) {
      facts = &dense[static_cast<std::size_t>(id)];
    } else if (!sparse.empty()) {
      const auto it = sparse.find(id);
      if (it != sparse.end()) facts = &it->second;
    }
    if (facts == nullptr || !facts->present) return nullptr;
    switch (f) {
      case ProductField::name:
        return &facts->name;
      case ProductField::barcode:
        return &facts->barcode;
      default:
        return &facts->category;
    }
  }
};

ReportQueries::ReportQueries(Db& db, std::vector<ReportSheet> sheets, int cache_kib)
    : db_(db), sheets_(std::move(sheets)) {
  // A year's lines walk pages of the sales, the lines and the movements
  // that the default 2 MiB cache would read again and again; tens of MiB
  // keep them, and memory stays well within what the program may use. It
  // is the export's own connection, dropped at its end.
  const std::string cache = fmt::format("PRAGMA cache_size = -{}", cache_kib);
  sqlite3_exec(db_.handle(), cache.c_str(), nullptr, nullptr, nullptr);
  statements_.reserve(sheets_.size());
  for (const ReportSheet& s : sheets_) {
    sqlite3_stmt* st = nullptr;
    const int rc =
        sqlite3_prepare_v3(db_.handle(), s.query.c_str(), static_cast<int>(s.query.size()),
                           SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(st);
      const std::string text = db_error_text(db_.handle(), rc);
      for (sqlite3_stmt* done : statements_) sqlite3_finalize(done);
      statements_.clear();
      throw CommandError(fmt::format("{}: {}", s.title, text));
    }
    statements_.push_back(st);
  }
}

ReportQueries::~ReportQueries() {
  for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
}

namespace {

bool uses_products(const ReportSheet& s) {
  return std::any_of(s.columns.begin(), s.columns.end(),
                     [](const ReportColumn& c) { return c.product != ProductField::none; });
}

}  // namespace

std::vector<SheetSummary> ReportQueries::run(const std::string& date_from,
                                             const std::string& date_to, ReportWriter& out) {
  std::vector<SheetSummary> summary;
  for (std::size_t k = 0; k < sheets_.size(); ++k)
    summary.push_back(run_one(k, date_from, date_to, out));
  return summary;
}

SheetSummary ReportQueries::run_one(std::size_t k, const std::string& date_from,
                                    const std::string& date_to, ReportWriter& out) {
  const ReportSheet& sheet = sheets_[k];
  if (uses_products(sheet) && !products_) {
    try {
      products_ = std::make_unique<ProductFacts>(db_);
    } catch (const DbError& e) {
      throw CommandError(fmt::format("{}: {}", sheet.title, e.what()));
    }
  }
  sqlite3_stmt* st = statements_[k];
  auto fail = [&](int rc) {
    throw CommandError(fmt::format("{}: {}", sheet.title, db_error_text(db_.handle(), rc)));
  };
  sqlite3_reset(st);
  if (sheet.period) {
    int rc = sqlite3_bind_text(st, 1, date_from.data(), static_cast<int>(date_from.size()),
                               SQLITE_TRANSIENT);
    if (rc == SQLITE_OK)
      rc = sqlite3_bind_text(st, 2, date_to.data(), static_cast<int>(date_to.size()),
                             SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) fail(rc);
  }
  const std::size_t columns = sheet.columns.size();
  if (static_cast<std::size_t>(sqlite3_column_count(st)) < columns)
    throw CommandError(fmt::format("{}: the query has fewer columns than the sheet", sheet.title));
  std::vector<CellView> cells(columns);
  std::vector<std::string> repaired(columns);  // a cell's text after fixing bad UTF-8
  out.begin_sheet(sheet.title, sheet.slug, sheet.columns);
  std::uint64_t rows = 0;
  for (;;) {
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) fail(rc);
    bool keep = true;
    for (std::size_t c = 0; c < columns; ++c) {
      const int col = static_cast<int>(c);
      if (const ReportColumn& column = sheet.columns[c]; column.product != ProductField::none) {
        const std::string* v = sqlite3_column_type(st, col) == SQLITE_INTEGER
                                   ? products_->field(sqlite3_column_int64(st, col), column.product)
                                   : nullptr;
        if (v == nullptr && column.product_required) keep = false;
        cells[c] =
            v == nullptr || v->empty() ? CellView::none() : CellView::of(std::string_view(*v));
        continue;
      }
      switch (sqlite3_column_type(st, col)) {
        case SQLITE_INTEGER:
          cells[c] = CellView::of(static_cast<double>(sqlite3_column_int64(st, col)));
          break;
        case SQLITE_FLOAT: {
          const double v = sqlite3_column_double(st, col);
          // A spreadsheet has no infinity (a stored 1e999 reads as one):
          // such a value is left blank rather than spoil the file. -0 is 0.
          cells[c] = std::isfinite(v) ? CellView::of(v == 0 ? 0.0 : v) : CellView::none();
          break;
        }
        case SQLITE_TEXT: {
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
          const std::string_view text(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
          if (text.empty()) {
            cells[c] = CellView::none();
          } else if (is_valid_utf8(text)) {
            cells[c] = CellView::of(text);
          } else {
            repaired[c] = valid_utf8(text);
            cells[c] = CellView::of(std::string_view(repaired[c]));
          }
          break;
        }
        default:  // null or blob
          cells[c] = CellView::none();
      }
    }
    if (!keep) continue;
    out.add_row(cells);
    ++rows;
  }
  sqlite3_reset(st);
  out.end_sheet();
  return {std::string(sheet.title), rows};
}

namespace {

class CollectingWriter final : public ReportWriter {
 public:
  std::vector<SheetData> sheets;
  void begin_sheet(std::string_view title, std::string_view slug,
                   std::span<const ReportColumn> columns) override {
    sheets.push_back({std::string(title), std::string(slug), {columns.begin(), columns.end()}, {}});
  }
  void add_row(std::span<const CellView> cells) override {
    std::vector<CellValue> row;
    row.reserve(cells.size());
    for (const CellView& c : cells) {
      if (c.type == CellView::Type::number)
        row.emplace_back(c.number);
      else if (c.type == CellView::Type::text)
        row.emplace_back(std::string(c.text));
      else
        row.emplace_back(std::monostate{});
    }
    sheets.back().rows.push_back(std::move(row));
  }
  void end_sheet() override {}
};

}  // namespace

std::vector<SheetData> read_report_sheets(Db& db, const std::vector<ReportSheet>& sheets,
                                          const std::string& date_from,
                                          const std::string& date_to) {
  ReportQueries queries(db, sheets);
  CollectingWriter out;
  queries.run(date_from, date_to, out);
  return std::move(out.sheets);
}

}  // namespace kesto
