// The report sheets as read from the database: the period's edges, what a
// stored value becomes in a cell, a broken query, and the one snapshot an
// export reads.
#include <gtest/gtest.h>

#include "common/utf8.h"
#include "db/connection.h"
#include "export/report_sheets.h"
#include "export/shared_snapshot.h"
#include "export_fixture.h"
#include "support/temp_app.h"

namespace kesto {

using testing::TempApp;

namespace {

std::vector<ReportSheet> only(const std::vector<std::string>& titles) {
  std::vector<ReportSheet> out;
  for (const ReportSheet& s : report_sheets())
    if (std::find(titles.begin(), titles.end(), s.title) != titles.end()) out.push_back(s);
  return out;
}

void insert_sale(Db& db, const std::string& created_at, const std::string& folio) {
  db.prepare("INSERT INTO sale (folio, subtotal, total, created_at) VALUES (?1, 10, 10, ?2)")
      .bind_all(folio, created_at)
      .run();
}

}  // namespace

TEST(ReportSheets, TenInTheirOrderWithTheirGroups) {
  const auto sheets = report_sheets();
  ASSERT_EQ(sheets.size(), 10u);
  const std::vector<std::tuple<std::string, std::string, std::string, std::size_t, bool>> expected =
      {{"ventas", "Ventas", "ventas", 16, true},
       {"ventas", "Detalle de ventas", "detalle-de-ventas", 14, true},
       {"caja", "Cortes de caja", "cortes-de-caja", 12, true},
       {"caja", "Entradas y retiros", "entradas-y-retiros", 6, true},
       {"compras", "Compras", "compras", 10, true},
       {"compras", "Detalle de compras", "detalle-de-compras", 8, true},
       {"clientes", "Abonos de clientes", "abonos-de-clientes", 7, true},
       {"clientes", "Saldos de clientes", "saldos-de-clientes", 8, false},
       {"inventario", "Existencias", "existencias", 13, false},
       {"inventario", "Movimientos de inventario", "movimientos-de-inventario", 9, true}};
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const auto& [group, title, slug, columns, period] = expected[i];
    EXPECT_EQ(sheets[i].group, group);
    EXPECT_EQ(sheets[i].title, title);
    EXPECT_EQ(sheets[i].slug, slug);
    EXPECT_EQ(sheets[i].columns.size(), columns) << title;
    EXPECT_EQ(sheets[i].period, period) << title;
  }
}

TEST(ReportSheets, PeriodHoldsBothEndsWholeDays) {
  TempApp t;
  Db db = open_db(t.app());
  insert_sale(db, "2025-02-28 23:59:59", "antes");
  insert_sale(db, "2025-03-01 00:00:00", "primero");
  insert_sale(db, "2025-03-31 23:59:59", "último");
  insert_sale(db, "2025-04-01 00:00:00", "después");
  const auto data = read_report_sheets(db, only({"Ventas"}), "2025-03-01", "2025-03-31");
  ASSERT_EQ(data[0].rows.size(), 2u);
  EXPECT_EQ(std::get<std::string>(data[0].rows[0][0]), "primero");
  EXPECT_EQ(std::get<std::string>(data[0].rows[1][0]), "último");
}

TEST(ReportSheets, StoredValuesBecomeCells) {
  TempApp t;
  Db db = open_db(t.app());
  // An empty text is an empty cell; broken UTF-8 is mended; a stored
  // infinity (which no spreadsheet holds) is left blank.
  db.exec(
      "INSERT INTO product (barcode, name, sale_price, cost_price, unit) VALUES "
      "('', CAST(X'436166E920C3B1' AS TEXT), 10, 1e999, 'pz')");
  const auto data = read_report_sheets(db, only({"Existencias"}), "2025-01-01", "2025-01-01");
  ASSERT_EQ(data[0].rows.size(), 1u);
  const auto& row = data[0].rows[0];
  EXPECT_EQ(std::get<std::string>(row[0]), "Caf\xEF\xBF\xBD ñ");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(row[1]));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(row[7]));  // Costo
  EXPECT_EQ(std::get<double>(row[5]), 0.0);                     // no stock row
  EXPECT_EQ(std::get<std::string>(row[11]), "No");              // no minimum
  EXPECT_EQ(valid_utf8("a\xC3(b\xF0\x9F\x98"), "a\xEF\xBF\xBD(b\xEF\xBF\xBD");
  EXPECT_TRUE(is_valid_utf8("añ€😀"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong
}

TEST(ReportSheets, AFailingQueryNamesItsSheet) {
  TempApp t;
  Db db = open_db(t.app());
  db.exec("DROP TABLE purchase_order_item");
  try {
    read_report_sheets(db, only({"Ventas", "Compras"}), "2025-01-01", "2025-01-31");
    FAIL() << "read";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "Compras: no such table: purchase_order_item");
  }
}

// A writer that, while the sheets are being read, lets another connection
// sell: the sale must show in neither sheet, or the two would disagree.
TEST(ReportSheets, OneSnapshotAcrossTheSheets) {
  TempApp t;
  Db db = open_db(t.app());
  insert_sale(db, "2025-03-05 10:00:00", "V-1");
  db.exec(
      "INSERT INTO sale_item (sale_id, item_name, quantity, unit_price, line_total) "
      "VALUES (1, 'Pan', 1, 10, 10)");

  struct SellingWriter : ReportWriter {
    const AppContext* app;
    std::vector<std::pair<std::string, int>> rows;
    void begin_sheet(std::string_view title, std::string_view,
                     std::span<const ReportColumn>) override {
      rows.emplace_back(std::string(title), 0);
      if (rows.size() == 2) {
        Db other = open_db(*app);
        insert_sale(other, "2025-03-05 11:00:00", "V-2");
        other.exec(
            "INSERT INTO sale_item (sale_id, item_name, quantity, unit_price, line_total) "
            "VALUES (2, 'Leche', 1, 10, 10)");
      }
    }
    void add_row(std::span<const CellView>) override { ++rows.back().second; }
    void end_sheet() override {}
  } writer;
  writer.app = &t.app();

  {
    Transaction snapshot(db);  // as the export reads
    ReportQueries queries(db, only({"Ventas", "Detalle de ventas"}));
    queries.run("2025-03-01", "2025-03-31", writer);
  }
  EXPECT_EQ(writer.rows,
            (std::vector<std::pair<std::string, int>>{{"Ventas", 1}, {"Detalle de ventas", 1}}));
  // The sale was stored all the same.
  EXPECT_EQ(read_report_sheets(db, only({"Detalle de ventas"}), "2025-03-01", "2025-03-31")[0]
                .rows.size(),
            2u);
}

// The CSV form reads its sheets on several connections: they must all see
// the shop as it was when the export began, whatever is sold meanwhile.
TEST(ReportSheets, SharedSnapshotAcrossConnections) {
  TempApp t;
  Db db = open_db(t.app());
  insert_sale(db, "2025-03-05 10:00:00", "V-1");
  std::vector<Db> readers = open_shared_snapshot(t.app(), 3);
  insert_sale(db, "2025-03-05 11:00:00", "V-2");  // commits at once: the lock was let go
  for (Db& r : readers)
    EXPECT_EQ(read_report_sheets(r, only({"Ventas"}), "2025-03-01", "2025-03-31")[0].rows.size(),
              1u);
  EXPECT_EQ(read_report_sheets(db, only({"Ventas"}), "2025-03-01", "2025-03-31")[0].rows.size(),
            2u);
}

}  // namespace kesto
