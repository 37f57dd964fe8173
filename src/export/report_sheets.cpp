/*
 * Defines the sheets an export can hold and streams their rows from the database to a
 * ReportWriter. The caller takes report_sheets(), narrows it by group and gives it to
 * ReportQueries, which prepares one cursor per sheet at once and then reads the sheets one after
 * another. For each row, run_one turns the stored values into CellViews, filling product columns
 * from a table that is loaded on first need and shared by later sheets. The views die with the
 * row, so a writer that keeps cells has to copy them, as CollectingWriter does.
 */
#include "export/report_sheets.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "common/utf8.h"

namespace kesto {

namespace {

using K = ColumnKind;

}  // namespace

// Columns are matched to the query by position, so adding, removing or moving one here needs the
// same change in the query behind its SheetRows value. The last field tells run_one whether to
// start the cursor with the two dates. Titles and headers are views of literals, which is why
// copies of a definition can be passed around freely.
std::vector<ReportSheet> report_sheets() {
  std::vector<ReportSheet> s;
  s.push_back({"ventas",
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
               SheetRows::sales,
               true});
  // Name and code come from the query as text, but the category position holds a product id that
  // run_one looks up. That column is not required, so a line whose product is gone keeps its row
  // with an empty category.
  s.push_back({"ventas",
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
               SheetRows::sale_lines,
               true});
  s.push_back({"caja",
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
               SheetRows::cash_sessions,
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
               SheetRows::cash_movements,
               true});
  s.push_back({"compras",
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
               SheetRows::purchases,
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
               SheetRows::purchase_lines,
               true});
  s.push_back({"clientes",
               "Abonos de clientes",
               "abonos-de-clientes",
               {{"Fecha", K::datetime},
                {"Cliente", K::text},
                {"Monto", K::money},
                {"Forma de pago", K::text},
                {"Referencia", K::text},
                {"Notas", K::text},
                {"Cajero", K::text}},
               SheetRows::customer_payments,
               true});
  // Takes no period: its cursor is started without dates, whatever range the export was asked for.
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
               SheetRows::customer_balances,
               false});
  // Started without dates too. The category is plain text here, so this sheet does not cause the
  // product table to be loaded.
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
               SheetRows::stock,
               false});
  // Both product columns are required, so a movement whose product no longer exists is left out
  // and not counted. The query has to yield the product's id twice, once in the name's place and
  // once in the code's.
  s.push_back({"inventario",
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
               SheetRows::inventory_movements,
               true});
  return s;
}

// Walks the definitions and not the groups, so a group named twice adds its sheets once, an
// unknown group adds nothing, and no groups give no sheets.
std::vector<ReportSheet> filter_sheets_by_groups(const std::vector<ReportSheet>& sheets,
                                                 const std::vector<std::string>& groups) {
  std::vector<ReportSheet> out;
  for (const ReportSheet& s : sheets)
    if (std::find(groups.begin(), groups.end(), s.group) != groups.end()) out.push_back(s);
  return out;
}

// The view points into `cell`, which must outlive it. An empty string becomes an empty cell,
// because a text CellView is promised never to be empty.
CellView view_of(const CellValue& cell) {
  if (const double* n = std::get_if<double>(&cell)) return CellView::of(*n);
  if (const std::string* t = std::get_if<std::string>(&cell))
    return t->empty() ? CellView::none() : CellView::of(std::string_view(*t));
  return CellView::none();
}

// --- Reading ---

struct ReportQueries::ProductFacts {
  // `present` tells a product with blank labels from an id in the dense table that no product has.
  struct Facts {
    bool present = false;
    std::string name, barcode, category;  // empty: no value
  };
  // Ids are handed out one after another, so a table indexed by id is
  // dense; a file whose ids are far apart falls back to a hash map.
  std::vector<Facts> dense;
  std::unordered_map<std::int64_t, Facts> sparse;

  explicit ProductFacts(Db& db) {
    const ProductIdSpan span = product_id_span(db);
    const std::int64_t max_id = span.max_id;
    // Dense while at most about half the slots are wasted, plus a fixed allowance for small
    // tables. With a count of 1000 the limit is 2 * 1000 + 1024 = 3024: a highest id of 3000 gives
    // 3001 slots, one of 5000 goes to the hash map.
    const bool use_dense = max_id >= 0 && max_id <= 2 * span.count + 1024;
    if (use_dense) dense.resize(static_cast<std::size_t>(max_id) + 1);
    // Labels are repaired once here, so run_one can hand them on without checking their UTF-8
    // again for each row.
    auto mended = [](std::string t) {
      if (is_valid_utf8(t)) return t;
      return valid_utf8(t);
    };
    read_product_labels(db, [&](ProductLabels&& p) {
      Facts f{true, mended(std::move(p.name)), mended(std::move(p.barcode)),
              mended(std::move(p.category))};
      // A negative id cannot index the table, so it goes to the hash map even when the table is
      // dense.
      if (use_dense && p.id >= 0 && p.id <= max_id)
        dense[static_cast<std::size_t>(p.id)] = std::move(f);
      else
        sparse.emplace(p.id, std::move(f));
    });
  }

  // Null means there is no such product, while a pointer to an empty string means the product has
  // no such value; run_one drops rows only for the former. The pointer stays good as long as this
  // object, since nothing changes the tables after construction.
  const std::string* field(std::int64_t id, ProductField f) const {
    const Facts* facts = nullptr;
    // The sign is tested first: a negative id cast to unsigned would become a huge number.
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
  db_.set_cache_kib(cache_kib);
  // Room for all cursors up front, so none has to be moved while later ones are prepared.
  cursors_.reserve(sheets_.size());
  for (const ReportSheet& s : sheets_) {
    try {
      cursors_.emplace_back(db_, s.rows);
    } catch (const DbError& e) {
      throw CommandError(fmt::format("{}: {}", s.title, e.what()));
    }
  }
}

ReportQueries::~ReportQueries() = default;

namespace {

// Lets an export without product columns skip reading the product table.
bool uses_products(const ReportSheet& s) {
  return std::any_of(s.columns.begin(), s.columns.end(),
                     [](const ReportColumn& c) { return c.product != ProductField::none; });
}

}  // namespace

// Sheets are read strictly one after another and the summary follows their order. The first
// failure leaves by exception, so no partial summary is returned.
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
  auto failure = [&](const DbError& e) {
    return CommandError(fmt::format("{}: {}", sheet.title, e.what()));
  };
  // Loaded by the first sheet that needs it and kept for the rest. If the loading fails, the
  // pointer stays null.
  if (uses_products(sheet) && !products_) {
    try {
      products_ = std::make_unique<ProductFacts>(db_);
    } catch (const DbError& e) {
      throw failure(e);
    }
  }
  SheetRowCursor& rows_of = cursors_[k];
  try {
    if (sheet.period)
      rows_of.start(date_from, date_to);
    else
      rows_of.start();
  } catch (const DbError& e) {
    throw failure(e);
  }
  const std::size_t columns = sheet.columns.size();
  // Checked before begin_sheet, so the writer has seen nothing of a sheet that fails here. Extra
  // query columns are allowed and not read.
  if (static_cast<std::size_t>(rows_of.column_count()) < columns)
    throw CommandError(fmt::format("{}: the query has fewer columns than the sheet", sheet.title));
  std::vector<CellView> cells(columns);
  // One string per column, because the cells view these texts until add_row returns; with a single
  // shared string, a second repaired cell would overwrite the first.
  std::vector<std::string> repaired(columns);  // a cell's text after fixing bad UTF-8
  out.begin_sheet(sheet.title, sheet.slug, sheet.columns);
  std::uint64_t rows = 0;
  for (;;) {
    bool more = false;
    // Just the step to the next row is guarded: an exception from the writer passes through
    // unchanged and is not reported as a database error.
    try {
      more = rows_of.next();
    } catch (const DbError& e) {
      throw failure(e);
    }
    if (!more) break;
    bool keep = true;
    for (std::size_t c = 0; c < columns; ++c) {
      const StoredValue v = rows_of.value(static_cast<int>(c));
      if (const ReportColumn& column = sheet.columns[c]; column.product != ProductField::none) {
        // An id that is not an integer, such as null, counts as a missing product.
        const std::string* label = v.type == StoredValue::Type::integer
                                       ? products_->field(v.integer, column.product)
                                       : nullptr;
        if (label == nullptr && column.product_required) keep = false;
        cells[c] = label == nullptr || label->empty() ? CellView::none()
                                                      : CellView::of(std::string_view(*label));
        continue;
      }
      switch (v.type) {
        case StoredValue::Type::integer:
          // Every cell number is a double, which holds whole numbers exactly up to 2^53.
          cells[c] = CellView::of(static_cast<double>(v.integer));
          break;
        case StoredValue::Type::real:
          // A spreadsheet has no infinity (a stored 1e999 reads as one):
          // such a value is left blank rather than spoil the file. -0 is 0.
          cells[c] =
              std::isfinite(v.real) ? CellView::of(v.real == 0 ? 0.0 : v.real) : CellView::none();
          break;
        case StoredValue::Type::text:
          if (v.text.empty()) {
            cells[c] = CellView::none();
          } else if (is_valid_utf8(v.text)) {
            // No copy is made: the view is into the row buffer and lasts until the next call of
            // next().
            cells[c] = CellView::of(v.text);
          } else {
            repaired[c] = valid_utf8(v.text);
            cells[c] = CellView::of(std::string_view(repaired[c]));
          }
          break;
        default:  // null or blob
          cells[c] = CellView::none();
      }
    }
    // Skipped before add_row and the counter, so the summary matches what was written.
    if (!keep) continue;
    out.add_row(cells);
    ++rows;
  }
  rows_of.stop();
  out.end_sheet();
  return {std::string(sheet.title), rows};
}

namespace {

// Gathers sheets in memory by copying each cell's text, since the views it receives end with the
// row. Column headers stay views, so the definitions' texts must outlive the result.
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
    // Needs a sheet to have been begun, as back() on an empty vector is undefined.
    sheets.back().rows.push_back(std::move(row));
  }
  void end_sheet() override {}
};

}  // namespace

// Starts no transaction itself: the sheets are sure to agree with each other only if the caller
// already holds a read snapshot on `db`.
std::vector<SheetData> read_report_sheets(Db& db, const std::vector<ReportSheet>& sheets,
                                          const std::string& date_from,
                                          const std::string& date_to) {
  ReportQueries queries(db, sheets);
  CollectingWriter out;
  queries.run(date_from, date_to, out);
  // A member is not moved on return by itself; without std::move all the rows would be copied.
  return std::move(out.sheets);
}

}  // namespace kesto
