// The ten report sheets of an export: which group selects each, its title
// (the worksheet's name), its slug (the CSV file's name), its columns with a
// kind that tells the writers how to present a number or a date-time, and
// which query of db/report_sheet_rows.h reads its rows. Every label the user
// sees in a cell ("Efectivo", "Cancelada", "Sí") is made by those queries.
//
// Rules easy to break:
//   - All sheets of one export are read from one state of the database (one
//     read transaction on one connection, or connections that share one
//     snapshot, shared_snapshot.h), so the sheets agree with each other (a
//     sale in "Ventas" has its lines in "Detalle de ventas") even while the
//     shop keeps selling.
//   - Rows are handed to a ReportWriter one at a time and never gathered: a
//     year of a busy shop is millions of lines. A cell's text is a view into
//     the database's row buffer, valid only until the next row.
//   - A sheet's columns are its query's, in the same order (listed in
//     db/report_sheet_rows.h); a query with fewer columns fails its sheet
//     before the first row is written.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "db/connection.h"
#include "db/report_sheet_rows.h"

namespace kesto {

enum class ColumnKind { text, integer, quantity, money, datetime };

// A value that comes from the product a row refers to. The query then
// yields the product's id in the column's place, and the reader fills in the
// product's current name, barcode or category name from one table of the
// products read at the start of the export (inside the same snapshot): a
// year's lines would otherwise look the same hundred thousand products up
// two million times. `product_required` drops a row whose product is not
// there (an inner join); otherwise the cell is empty (a left join).
enum class ProductField : std::uint8_t { none, name, barcode, category };

struct ReportColumn {
  std::string_view header;
  ColumnKind kind;
  ProductField product = ProductField::none;
  bool product_required = false;
};

struct ReportSheet {
  std::string_view group;  // "ventas", "caja", "compras", "clientes", "inventario"
  std::string_view title;
  std::string_view slug;
  std::vector<ReportColumn> columns;
  SheetRows rows;       // the query that reads them (db/report_sheet_rows.h)
  bool period = false;  // the rows are those of the period
};

// One cell while it is being written: empty, a number or a text (a view,
// never empty, always valid UTF-8, and followed by a NUL byte in memory, as
// SQLite's texts and std::string's are, so it can go to C interfaces).
struct CellView {
  enum class Type : std::uint8_t { empty, number, text };
  Type type = Type::empty;
  double number = 0;
  std::string_view text;

  static CellView none() { return {}; }
  static CellView of(double n) { return {Type::number, n, {}}; }
  static CellView of(std::string_view t) { return {Type::text, 0, t}; }
};

// A cell kept in memory (tests and small callers).
using CellValue = std::variant<std::monostate, double, std::string>;
CellView view_of(const CellValue& cell);

struct SheetData {
  std::string title;
  std::string slug;
  std::vector<ReportColumn> columns;
  std::vector<std::vector<CellValue>> rows;
};

struct SheetSummary {
  std::string name;
  std::uint64_t rows = 0;
};

// Receives the selected sheets in order, row by row.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  virtual void begin_sheet(std::string_view title, std::string_view slug,
                           std::span<const ReportColumn> columns) = 0;
  // Exactly one cell per column.
  virtual void add_row(std::span<const CellView> cells) = 0;
  virtual void end_sheet() = 0;
};

// The ten definitions in their fixed order (the order of sheets in every
// export).
std::vector<ReportSheet> report_sheets();
// The definitions whose group is one of `groups`, in definition order.
std::vector<ReportSheet> filter_sheets_by_groups(const std::vector<ReportSheet>& sheets,
                                                 const std::vector<std::string>& groups);
// Prepared queries of the selected sheets on one connection. Preparing all
// of them first means a broken query ends the export before any file is
// made. Failures throw CommandError("{title}: {database text}").
class ReportQueries {
 public:
  // `cache_kib`: the connection's page cache while it reads.
  ReportQueries(Db& db, std::vector<ReportSheet> sheets, int cache_kib = 65536);
  ~ReportQueries();
  ReportQueries(const ReportQueries&) = delete;
  ReportQueries& operator=(const ReportQueries&) = delete;

  const std::vector<ReportSheet>& sheets() const { return sheets_; }
  // Reads every sheet in order into `out`; the row count of each sheet.
  std::vector<SheetSummary> run(const std::string& date_from, const std::string& date_to,
                                ReportWriter& out);
  // Reads the k-th sheet alone.
  SheetSummary run_one(std::size_t k, const std::string& date_from, const std::string& date_to,
                       ReportWriter& out);

 private:
  Db& db_;
  std::vector<ReportSheet> sheets_;
  std::vector<SheetRowCursor> cursors_;
  struct ProductFacts;
  std::unique_ptr<ProductFacts> products_;
};

// Everything in memory, for tests and small periods.
std::vector<SheetData> read_report_sheets(Db& db, const std::vector<ReportSheet>& sheets,
                                          const std::string& date_from, const std::string& date_to);

}  // namespace kesto
