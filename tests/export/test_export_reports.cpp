// export_reports end to end through the dispatcher, on a day that fills
// every sheet (export_fixture.h), with the files read back by openpyxl,
// Python's csv module and LibreOffice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "export/export_reports.h"
#include "export_fixture.h"
#include "export_readers.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto {

namespace fs = std::filesystem;
using testing::read_csv;
using testing::read_xlsx;
using testing::seed_day;
using testing::SeededDay;
using testing::sheet_of;
using testing::TempApp;

namespace {

// Listed in the order of the sheets: each group stands for two consecutive entries of kSeededRows.
// A new group or sheet has to be added there and in the slug lists of the CSV tests, which are
// matched to it by index.
const Json kAllGroups = {"ventas", "caja", "compras", "clientes", "inventario"};

Json export_args(const std::string& from, const std::string& to, Json groups,
                 const std::string& format) {
  // The command takes a single argument, "input", which holds the four fields. The tests of bad
  // input build this object by hand instead, so that they can leave fields out or misshape them.
  return Json{
      {"input",
       {{"date_from", from}, {"date_to", to}, {"groups", std::move(groups)}, {"format", format}}}};
}

// Sheet and rows of the seeded day, in export order.
const std::vector<std::pair<std::string, int>> kSeededRows = {{"Ventas", 7},
                                                              {"Detalle de ventas", 10},
                                                              {"Cortes de caja", 1},
                                                              {"Entradas y retiros", 2},
                                                              {"Compras", 2},
                                                              {"Detalle de compras", 3},
                                                              {"Abonos de clientes", 1},
                                                              {"Saldos de clientes", 2},
                                                              {"Existencias", 4},
                                                              {"Movimientos de inventario", 13}};

// Good for 1 to 26 columns only: 16 gives 'P', but 27 would give '[', since the result is a single
// character.
std::string column_letter(std::size_t columns) {
  return std::string(1, static_cast<char>('A' + columns - 1));
}

// The cell of a read_xlsx row whose header is `header`.
Json cell(const Json& sheet, std::size_t row, const std::string& header) {
  // Row 0 holds the headers, so data row n is rows[n] with no shift. Searching by header text
  // keeps the checks valid when a column moves.
  const Json& head = sheet["rows"][0];
  for (std::size_t c = 0; c < head.size(); ++c)
    if (head[c]["v"] == header) return sheet["rows"][row][c];
  ADD_FAILURE() << "no column " << header << " in " << sheet["title"];
  // ADD_FAILURE lets the test go on. The null returned here is a temporary that callers can still
  // index with "v", which gives null again, so the comparison fails without throwing.
  return Json();
}

// The first data row whose `header` cell holds `value`.
std::size_t row_where(const Json& sheet, const std::string& header, const Json& value) {
  // Starts past the header, and the index returned can go straight into cell(). When several rows
  // match, the first one wins.
  for (std::size_t r = 1; r < sheet["rows"].size(); ++r) {
    const Json c = cell(sheet, r, header);
    // The null check has to come first: an empty cell is null, and indexing a const null by key
    // throws.
    if (!c.is_null() && c["v"] == value) return r;
  }
  ADD_FAILURE() << "no row with " << header << " = " << value.dump() << " in " << sheet["title"];
  // Row 0 always exists when the sheet has a header, so the caller's next lookups compare against
  // header texts and fail there instead of running past the end.
  return 0;
}

// The export run in a child process whose files may not grow past
// `max_bytes`, as on a full disk: the write that would pass it fails
// (EFBIG). Answers the command's error text, or none when it succeeded.
std::optional<std::string> export_with_file_limit(const AppContext& app, const ExportInput& input,
                                                  rlim_t max_bytes) {
  // The child has its own copy of memory, so its result can only come back through this pipe.
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  // A lowered hard limit can't be raised again by an ordinary process, so it is set in a child and
  // the test program keeps writing freely.
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(pipe_fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    // By default SIGXFSZ kills the process; with the signal ignored, the write returns EFBIG and
    // the export can report it. The limit concerns files, so the answer still fits through the
    // pipe.
    const rlimit limit{max_bytes, max_bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The first character tells the outcome: "+" for success, "-" for an error followed by its
    // text. An error with an empty text is thus still told from success, and no bytes at all means
    // that the child died.
    std::string answer = "+";
    try {
      // The exception is caught here because it must not unwind into the child's copy of the test
      // runner, which would then go on running tests.
      export_reports(app, input);
    } catch (const std::exception& e) {
      answer = std::string("-") + e.what();
    }
    // A partial write turns into exit status 1, which the parent refuses. _exit leaves without
    // running static destructors or flushing the stdio buffers copied from the parent.
    const bool sent =
        ::write(pipe_fds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  // The parent's write end had to be closed first: while any copy of it is open, read would wait
  // for more instead of answering 0 at the end.
  std::string answer;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0) answer.append(buf, n);
  ::close(pipe_fds[0]);
  // Waiting comes after reading to the end, since a child blocked on a full pipe would never exit.
  // The wait also reaps the child.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that was killed or sent nothing is thrown as a failure of the helper, so it can't pass
  // for an error text of the export.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty())
    throw std::runtime_error("the export's child process failed");
  if (answer[0] == '+') return std::nullopt;
  return answer.substr(1);
}

// Binary mode keeps every byte as stored. A file that can't be opened reads as an empty string,
// with no error of its own.
std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The order of the members matters: d is filled by running commands on t, so t must be declared
// first. GoogleTest builds a new object per test, so each one starts from its own seeded shop.
class ExportReports : public ::testing::Test {
 protected:
  TempApp t;
  SeededDay d = seed_day(t);
};

}  // namespace

// The command's answer is checked before the file, so wrong counts in the answer show apart from
// wrong contents on disk. The cells are then compared with values worked out by hand from
// seed_day.
TEST_F(ExportReports, WorkbookAsOpenpyxlReadsIt) {
  const Json r = t.ok("export_reports", export_args(d.today, d.today, kAllGroups, "xlsx"));
  const fs::path file = r["path"].get<std::string>();
  EXPECT_EQ(file, t.app().downloads_dir / ("Kesto - Reporte " + d.today + ".xlsx"));
  // ASSERT rather than EXPECT, because the loop below indexes by the expected count.
  ASSERT_EQ(r["sheets"].size(), kSeededRows.size());
  for (std::size_t i = 0; i < kSeededRows.size(); ++i) {
    EXPECT_EQ(r["sheets"][i]["name"], kSeededRows[i].first);
    // The count leaves out the header row; in the file the same sheet has one row more.
    EXPECT_EQ(r["sheets"][i]["rows"], kSeededRows[i].second) << kSeededRows[i].first;
  }

  const Json wb = read_xlsx(file);
  // Ten report sheets and the summary in front of them.
  ASSERT_EQ(wb.size(), 11u);
  EXPECT_EQ(wb[0]["title"], "Resumen");

  // The summary: heading, the four pairs, the list of sheets.
  const Json& summary = wb[0]["rows"];
  // Positions are fixed on this sheet: heading in row 0, the pairs in rows 2 to 5, the list's
  // header in row 7 and one sheet per row from 8 on.
  EXPECT_EQ(summary[0][0]["v"], "Kesto POS · Reporte exportado");
  EXPECT_EQ(summary[2][0]["v"], "Tienda");
  EXPECT_EQ(summary[2][1]["v"], "Abarrotes \"La Esquina\"");
  EXPECT_EQ(summary[3][0]["v"], "Periodo");
  // Put together by hand from yyyy-mm-dd, so the check doesn't lean on the program's own date
  // function: 2025-03-07 gives "07" + "03" + "2025", joined by slashes.
  EXPECT_EQ(summary[3][1]["v"],
            d.today.substr(8, 2) + "/" + d.today.substr(5, 2) + "/" + d.today.substr(0, 4));
  EXPECT_EQ(summary[4][0]["v"], "Generado");
  // Only the shape can be checked, since the minute of the export isn't known here.
  EXPECT_TRUE(std::regex_match(summary[4][1]["v"].get<std::string>(),
                               std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d)")));
  EXPECT_EQ(summary[5][1]["v"], kExportNote);
  EXPECT_EQ(summary[7][0]["v"], "Hoja");
  EXPECT_EQ(summary[7][1]["v"], "Registros");
  for (std::size_t i = 0; i < kSeededRows.size(); ++i) {
    EXPECT_EQ(summary[8 + i][0]["v"], kSeededRows[i].first);
    // The type is checked apart from the value: a count has to be stored as a number, not as text.
    EXPECT_EQ(summary[8 + i][1]["t"], "n");
    EXPECT_EQ(summary[8 + i][1]["v"], kSeededRows[i].second);
  }
  // JSON null compares equal to nullptr: the summary has neither frozen panes nor a filter, unlike
  // the sheets after it.
  EXPECT_EQ(wb[0]["freeze"], nullptr);
  EXPECT_EQ(wb[0]["filter"], nullptr);
  EXPECT_EQ(wb[0]["widths"]["A"], 28 + 0.7109375);  // openpyxl reads back Excel's padded width
  EXPECT_EQ(wb[0]["header_style"]["bold"], true);
  EXPECT_EQ(wb[0]["header_style"]["size"], 14);

  // Every report sheet: header styled and frozen, filter over the data.
  for (std::size_t i = 0; i < kSeededRows.size(); ++i) {
    // Shifted by one, because wb[0] is the summary.
    const Json& s = wb[i + 1];
    EXPECT_EQ(s["title"], kSeededRows[i].first);
    const std::size_t columns = s["rows"][0].size();
    EXPECT_EQ(s["rows"].size(), static_cast<std::size_t>(kSeededRows[i].second + 1));
    EXPECT_EQ(s["freeze"], "A2");
    // The filter covers the header and all the data. For Ventas, 16 columns and 7 rows give
    // "A1:P8".
    EXPECT_EQ(s["filter"],
              "A1:" + column_letter(columns) + std::to_string(kSeededRows[i].second + 1));
    EXPECT_EQ(s["header_style"]["bold"], true);
    EXPECT_EQ(s["header_style"]["fill"], "FFEEF1F6");
    EXPECT_EQ(s["header_style"]["bottom"], "thin");
    EXPECT_EQ(s["header_style"]["bottom_color"], "FFB8C0CC");
    EXPECT_EQ(s["header_style"]["top"], nullptr);
    for (const auto& [letter, width] : s["widths"].items()) {
      // Stops before get<double>, which would throw on a column without a width.
      ASSERT_TRUE(width.is_number()) << s["title"] << " " << letter;
      EXPECT_GE(width.get<double>(), 6) << s["title"] << " " << letter;
    }
  }

  const Json ventas = sheet_of(wb, "Ventas");
  EXPECT_EQ(ventas["rows"][0].size(), 16u);
  const Json fecha = cell(ventas, 1, "Fecha");
  EXPECT_EQ(fecha["t"], "d");
  EXPECT_EQ(fecha["f"], "dd/mm/yyyy hh:mm");
  // Only the day is compared; the time is whatever the clock said when the sale was made.
  EXPECT_EQ(fecha["v"].get<std::string>().substr(0, 10), d.today);
  EXPECT_GE(ventas["widths"]["B"].get<double>(), 16);  // a date-time shows 16 characters
  // Comparing the whole cell checks type, value and number format at once. The 2 counts lines, not
  // units: the first sale has 2 Coca and 6 Pan, which would make 8.
  EXPECT_EQ(cell(ventas, 1, "Artículos"), (Json{{"t", "n"}, {"v", 2}, {"f", "0"}}));
  // 2 x 18 + 6 x 3.50 = 36 + 21 = 57.
  EXPECT_EQ(cell(ventas, 1, "Total"), (Json{{"t", "n"}, {"v", 57}, {"f", "$#,##0.00"}}));
  EXPECT_EQ(cell(ventas, 1, "Forma de pago")["v"], "Efectivo");
  EXPECT_EQ(cell(ventas, 1, "Estado")["v"], "Cobrada");
  EXPECT_EQ(cell(ventas, 1, "Cancelada el"), nullptr);
  // In the order of the charges in seed_day, so row n is the nth sale; the checks by row number
  // below rely on that too.
  const std::vector<std::string> methods = {"Efectivo", "Tarjeta", "Transferencia", "Terminal",
                                            "Mixto",    "Fiado",   "Efectivo"};
  for (std::size_t row = 1; row <= methods.size(); ++row)
    EXPECT_EQ(cell(ventas, row, "Forma de pago")["v"], methods[row - 1]);
  EXPECT_EQ(cell(ventas, 6, "Cliente")["v"], "Doña Mary");
  // The part paid at once on a credit sale of 216; the rest goes to the customer's balance.
  EXPECT_EQ(cell(ventas, 6, "Recibido")["v"], 16);
  EXPECT_EQ(cell(ventas, 2, "Referencia")["v"], "4321");
  // A cancelled sale keeps its row and fills the columns that are empty for the others.
  EXPECT_EQ(cell(ventas, 7, "Estado")["v"], "Cancelada");
  EXPECT_EQ(cell(ventas, 7, "Cancelada el")["t"], "d");
  EXPECT_EQ(cell(ventas, 7, "Motivo de cancelación")["v"], "Cambió de opinión");
  EXPECT_EQ(cell(ventas, 7, "Canceló")["v"], "Lupita");

  const Json detalle = sheet_of(wb, "Detalle de ventas");
  EXPECT_EQ(cell(detalle, 1, "Cantidad"), (Json{{"t", "n"}, {"v", 2}, {"f", "#,##0.###"}}));
  EXPECT_EQ(cell(detalle, 1, "Categoría")["v"], "Refrescos");
  // The line was sold with its own cost of 12.5 while the product's cost price is 12, so taking
  // the wrong one would show: the profit below would be 12 instead of 11.
  EXPECT_EQ(cell(detalle, 1, "Costo unitario")["v"], 12.5);
  EXPECT_EQ(cell(detalle, 1, "Utilidad")["v"], 11);  // 36 - 2 x 12.50
  EXPECT_EQ(cell(detalle, 1, "Código")["v"], "7501055300075");
  // This line has no product, so there is no category or cost to show. Its profit stays empty too,
  // rather than counting the whole 100 as gain.
  const std::size_t recarga = row_where(detalle, "Producto", "Recarga");
  EXPECT_EQ(cell(detalle, recarga, "Categoría"), nullptr);
  EXPECT_EQ(cell(detalle, recarga, "Costo unitario"), nullptr);
  EXPECT_EQ(cell(detalle, recarga, "Utilidad"), nullptr);
  EXPECT_EQ(cell(detalle, recarga, "Venta rápida")["v"], "Sí");
  // Row 3 is the only line of the second sale, since the first sale takes rows 1 and 2.
  EXPECT_EQ(cell(detalle, 3, "Cantidad")["v"], 0.75);
  EXPECT_EQ(cell(detalle, 10, "Estado de la venta")["v"], "Cancelada");

  const Json cortes = sheet_of(wb, "Cortes de caja");
  EXPECT_EQ(cell(cortes, 1, "Cierre"), nullptr);  // still open
  EXPECT_EQ(cell(cortes, 1, "Estado")["v"], "Abierta");
  // Seven sales were made in the session; the cancelled one is not counted.
  EXPECT_EQ(cell(cortes, 1, "Ventas")["v"], 6);
  // One term per sale that stands, 686 in all: the terminal sale is 3 x 22.90 - 8.70 = 60, and the
  // credit sale counts in full, 216, although only 16 was received.
  EXPECT_EQ(cell(cortes, 1, "Total vendido")["v"], 57 + 120 + 118 + 60 + 115 + 216);

  const Json movimientos_caja = sheet_of(wb, "Entradas y retiros");
  EXPECT_EQ(cell(movimientos_caja, 1, "Tipo")["v"], "Entrada");
  EXPECT_EQ(cell(movimientos_caja, 2, "Tipo")["v"], "Retiro");
  // In a workbook a text is only a text, whatever it starts with.
  EXPECT_EQ(cell(movimientos_caja, 2, "Motivo"),
            (Json{{"t", "s"}, {"v", "=Pago al panadero"}, {"f", "General"}}));

  const Json compras = sheet_of(wb, "Compras");
  EXPECT_EQ(cell(compras, 1, "Compra")["v"], d.purchase_1);
  EXPECT_EQ(cell(compras, 1, "Proveedor")["v"], "Dulces Pepe");
  // Lines again, not units: 12 Coca and 10 Jabón are two.
  EXPECT_EQ(cell(compras, 1, "Artículos")["v"], 2);
  EXPECT_EQ(cell(compras, 1, "Estado de pago")["v"], "Pagada");
  EXPECT_EQ(cell(compras, 1, "Forma de pago")["v"], "Transferencia");
  // A NULL payment method gives an empty cell, not a placeholder text.
  EXPECT_EQ(cell(compras, 2, "Forma de pago"), nullptr);
  EXPECT_EQ(cell(compras, 2, "Estado de pago")["v"], "Pago parcial");
  // 90.50 - 40 paid.
  EXPECT_EQ(cell(compras, 2, "Por pagar")["v"], 50.5);

  const Json detalle_compras = sheet_of(wb, "Detalle de compras");
  // The purchase line was stored without a barcode, so this one comes from the product. Row 3 is
  // free text with no product and has none.
  EXPECT_EQ(cell(detalle_compras, 1, "Código")["v"], "7501055300075");
  EXPECT_EQ(cell(detalle_compras, 3, "Producto")["v"], "Chiles, a granel");
  EXPECT_EQ(cell(detalle_compras, 3, "Código"), nullptr);
  EXPECT_EQ(cell(detalle_compras, 3, "Cantidad")["v"], 2.5);

  const Json abonos = sheet_of(wb, "Abonos de clientes");
  EXPECT_EQ(cell(abonos, 1, "Forma de pago")["v"], "Efectivo");
  EXPECT_EQ(cell(abonos, 1, "Notas")["v"], "Abono, \"semana 1\"");

  const Json saldos = sheet_of(wb, "Saldos de clientes");
  // Found by name, so the order of the customers on the sheet doesn't matter to the checks.
  const std::size_t mary = row_where(saldos, "Cliente", "Doña Mary");
  EXPECT_EQ(cell(saldos, mary, "Saldo")["v"], 80);  // 216 - 16 - 120
  EXPECT_EQ(cell(saldos, mary, "Último fiado")["t"], "d");
  EXPECT_EQ(cell(saldos, mary, "Activo")["v"], "Sí");
  const std::size_t beto = row_where(saldos, "Cliente", "Don Beto");
  // An inactive customer who owes nothing is still listed. The balance is a real 0, while a limit
  // that was never set and dates that never happened are empty cells.
  EXPECT_EQ(cell(saldos, beto, "Saldo")["v"], 0);
  EXPECT_EQ(cell(saldos, beto, "Límite de crédito"), nullptr);
  EXPECT_EQ(cell(saldos, beto, "Último fiado"), nullptr);
  EXPECT_EQ(cell(saldos, beto, "Último abono"), nullptr);
  EXPECT_EQ(cell(saldos, beto, "Activo")["v"], "No");

  const Json existencias = sheet_of(wb, "Existencias");
  const std::size_t coca = row_where(existencias, "Producto", "Coca 600");
  // The cancelled sale took 1 and gave it back, so it doesn't appear in the sum.
  EXPECT_EQ(cell(existencias, coca, "Existencia")["v"], 21);  // 24 - 2 - 1 - 12 + 12
  EXPECT_EQ(cell(existencias, coca, "Proveedor")["v"], "Dulces Pepe");
  // 21 x 12, the product's cost price. The purchase at 12.50 didn't change it, because seed_day
  // writes only the order, its lines, the stock and the movements.
  EXPECT_EQ(cell(existencias, coca, "Valor a costo")["v"], 252);
  // 21 in stock against a minimum of 30.
  EXPECT_EQ(cell(existencias, coca, "Bajo el mínimo")["v"], "Sí");
  const std::size_t pan = row_where(existencias, "Producto", "Pan blanco");
  // Without a minimum the product can't be under it, so the answer is "No" rather than an empty
  // cell.
  EXPECT_EQ(cell(existencias, pan, "Mínimo"), nullptr);
  EXPECT_EQ(cell(existencias, pan, "Bajo el mínimo")["v"], "No");

  const Json inventario = sheet_of(wb, "Movimientos de inventario");
  // Both restock movements belong to the first purchase, as the second has no catalogue line, so
  // whichever row comes first has the same reference.
  const std::size_t restock = row_where(inventario, "Tipo", "Compra");
  EXPECT_EQ(cell(inventario, restock, "Referencia")["v"],
            "Compra #" + std::to_string(d.purchase_1));
  const std::size_t adjustment = row_where(inventario, "Tipo", "Ajuste");
  // An adjustment has no sale or purchase behind it; its text is in the reason.
  EXPECT_EQ(cell(inventario, adjustment, "Referencia"), nullptr);
  EXPECT_EQ(cell(inventario, adjustment, "Motivo")["v"], "Pan duro");
  const std::size_t cancel = row_where(inventario, "Tipo", "Cancelación");
  // The number depends on the day and the sequence, so only the shape is checked: "V-", eight
  // digits, then four or more.
  EXPECT_TRUE(std::regex_match(cell(inventario, cancel, "Referencia")["v"].get<std::string>(),
                               std::regex(R"(V-\d{8}-\d{4,})")));
  EXPECT_EQ(cell(inventario, 1, "Tipo")["v"], "Venta");
}

TEST_F(ExportReports, CsvFilesAsPythonsCsvModuleReadsThem) {
  // The same day as in the workbook test, so both formats are held to the same row counts.
  const Json r = t.ok("export_reports", export_args(d.today, d.today, kAllGroups, "csv"));
  const fs::path folder = r["path"].get<std::string>();
  EXPECT_EQ(folder, t.app().downloads_dir / ("Kesto - Reporte " + d.today));
  ASSERT_TRUE(fs::is_directory(folder));
  // Counted on disk rather than in the answer, so a stray or leftover file would show as well.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, kSeededRows.size());

  const Json ventas = read_csv(folder / "ventas.csv");
  EXPECT_TRUE(ventas["bom"]);
  EXPECT_TRUE(ventas["crlf"]);
  EXPECT_TRUE(ventas["ends_with_crlf"]);
  // The header and seven sales; it stops here because the rows are indexed below.
  ASSERT_EQ(ventas["rows"].size(), 8u);
  EXPECT_EQ(ventas["rows"][0][0], "Folio");
  EXPECT_EQ(ventas["rows"][0][14], "Motivo de cancelación");
  const Json& first = ventas["rows"][1];
  // Year first and with seconds, where the workbook shows dd/mm/yyyy and minutes. The columns are
  // read by position in this test, so moving one means changing the indexes.
  EXPECT_TRUE(
      std::regex_match(first[1].get<std::string>(), std::regex(d.today + R"( \d\d:\d\d:\d\d)")));
  EXPECT_EQ(first[5], "2");      // integer
  EXPECT_EQ(first[6], "57.00");  // money, two decimals, no sign
  EXPECT_EQ(first[9], "100.00");
  EXPECT_EQ(first[13], "");  // empty: no cancellation
  EXPECT_EQ(ventas["rows"][7][12], "Cancelada");

  const Json detalle = read_csv(folder / "detalle-de-ventas.csv");
  EXPECT_EQ(detalle["rows"].size(), 11u);
  // Quantities drop trailing zeros, 0.75 and 2, while money always shows two decimals here.
  EXPECT_EQ(detalle["rows"][3][5], "0.75");  // quantity
  EXPECT_EQ(detalle["rows"][1][5], "2");

  const Json caja = read_csv(folder / "entradas-y-retiros.csv");
  // The apostrophe is added in the CSV only, since a spreadsheet would run a CSV field that starts
  // with "=". The workbook stores the same text unchanged.
  EXPECT_EQ(caja["rows"][2][4], "'=Pago al panadero");  // never a formula
  EXPECT_EQ(caja["rows"][2][3], "150.00");

  const Json abonos = read_csv(folder / "abonos-de-clientes.csv");
  // A comma and quotes inside one field: it comes back whole only if the writer quotes the field
  // and doubles the quotes in it.
  EXPECT_EQ(abonos["rows"][1][5], "Abono, \"semana 1\"");

  const Json compras = read_csv(folder / "detalle-de-compras.csv");
  EXPECT_EQ(compras["rows"][3][3], "Chiles, a granel");

  // File names in the order of kSeededRows, since the loop pairs them by index.
  const std::vector<std::string> slugs = {
      "ventas",      "detalle-de-ventas",        "cortes-de-caja",     "entradas-y-retiros",
      "compras",     "detalle-de-compras",       "abonos-de-clientes", "saldos-de-clientes",
      "existencias", "movimientos-de-inventario"};
  for (std::size_t i = 0; i < slugs.size(); ++i) {
    const Json f = read_csv(folder / (slugs[i] + ".csv"));
    EXPECT_TRUE(f["bom"]) << slugs[i];
    EXPECT_TRUE(f["crlf"]) << slugs[i];
    EXPECT_EQ(f["rows"].size(), static_cast<std::size_t>(kSeededRows[i].second + 1)) << slugs[i];
  }
}

// Both formats of one day are compared with each other, so a value that is written differently in
// one of them shows even where no other test looks at that column.
TEST_F(ExportReports, LibreOfficeReadsTheWorkbookAsTheCsvFilesSayIt) {
  const Json xlsx = t.ok("export_reports", export_args(d.today, d.today, kAllGroups, "xlsx"));
  const Json csv = t.ok("export_reports", export_args(d.today, d.today, kAllGroups, "csv"));
  const fs::path work = testing::make_temp_dir("libreoffice");
  // Both export paths contain spaces, hence the quoting. The work folder is separate, so nothing
  // is added to the downloads folder.
  const Json out = testing::run_reader("compare_with_libreoffice.py",
                                       testing::shell_quote(xlsx["path"]) + " " +
                                           testing::shell_quote(csv["path"]) + " " +
                                           testing::shell_quote(work.string()));
  EXPECT_EQ(out["mismatches"], Json::array());
  // An empty list of mismatches would also come from comparing nothing, so the number of sheets
  // and the rows of each are checked too.
  EXPECT_EQ(out["compared"].size(), kSeededRows.size());
  for (const auto& [title, rows] : kSeededRows) EXPECT_EQ(out["compared"][title], rows) << title;
  fs::remove_all(work);
}

TEST_F(ExportReports, SecondExportOfThePeriodTakesTheNextFreeName) {
  const fs::path dl = t.app().downloads_dir;
  const std::string base = "Kesto - Reporte " + d.today;
  std::ofstream(dl / (base + ".xlsx")) << "taken";
  std::ofstream(dl / (base + " (2).xlsx")) << "taken";
  const Json groups = {"caja"};
  // The two files made above hold the bare name and " (2)".
  EXPECT_EQ(t.ok("export_reports", export_args(d.today, d.today, groups, "xlsx"))["path"],
            (dl / (base + " (3).xlsx")).string());
  // The CSV folder looks for the bare name: no collision with the workbooks.
  EXPECT_EQ(t.ok("export_reports", export_args(d.today, d.today, groups, "csv"))["path"],
            (dl / base).string());
  // The CSV export just before made the bare folder, so the order of these two calls matters.
  EXPECT_EQ(t.ok("export_reports", export_args(d.today, d.today, groups, "csv"))["path"],
            (dl / (base + " (2)")).string());
  // What was there is untouched.
  std::ifstream in(dl / (base + ".xlsx"));
  std::string kept;
  in >> kept;
  // A name that is taken must be skipped, not overwritten.
  EXPECT_EQ(kept, "taken");
}

TEST_F(ExportReports, ACsvFileThatFailsKeepsTheSheetsBeforeItAndNoneAfter) {
  // Held open so that the database's shared-memory file has its size
  // already: the child's connections then need no file of it to grow.
  Db held = open_db(t.app());
  (void)testing::scalar_i64(held, "SELECT count(*) FROM sale");
  const std::vector<std::string> slugs = {
      "ventas",      "detalle-de-ventas",        "cortes-de-caja",     "entradas-y-retiros",
      "compras",     "detalle-de-compras",       "abonos-de-clientes", "saldos-de-clientes",
      "existencias", "movimientos-de-inventario"};
  // All the groups, and the inventory alone (its stock sheet comes before
  // its movements, which the threads begin first).
  const struct {
    std::vector<std::string> groups;
    // Index into slugs and number of sheets: the inventory's are the last two, 8 and 9.
    std::size_t first, count;  // the sheets these groups export
  } cases[] = {{{"ventas", "caja", "compras", "clientes", "inventario"}, 0, 10},
               {{"inventario"}, 8, 2}};
  for (const auto& c : cases) {
    const ExportInput input{d.today, d.today, c.groups, "csv"};
    // An export with no limit gives the bytes to compare with. Its folder is removed once read, so
    // that the limited exports get the bare name again.
    const fs::path whole =
        t.ok("export_reports", export_args(d.today, d.today, Json(c.groups), "csv"))["path"]
            .get<std::string>();
    std::vector<std::string> bytes;
    for (std::size_t k = 0; k < c.count; ++k)
      bytes.push_back(contents_of(whole / (slugs[c.first + k] + ".csv")));
    fs::remove_all(whole);
    // Each size in turn is one byte too many: every file at least that big
    // fails, and the first of them in sheet order ends the export.
    for (const std::string& limit_of : bytes) {
      // One byte short: a file of 500 bytes gives 499, at which it fails while a file of 499 still
      // fits. The size can't be 0, since each file starts with a byte order mark.
      const rlim_t limit = limit_of.size() - 1;
      // With sizes 900, 1500 and 400, the limits 899, 1499 and 399 make files 0, 1 and 0 the first
      // to fail. The search always ends, because the file that set the limit is itself too big.
      std::size_t failing = 0;
      while (bytes[failing].size() <= limit) ++failing;
      const std::string slug = slugs[c.first + failing];
      SCOPED_TRACE(slug);
      const fs::path folder = t.app().downloads_dir / ("Kesto - Reporte " + d.today);
      // The error names the first failing file in sheet order, even if a later one failed sooner.
      // A successful export would answer no text and fail this comparison too.
      EXPECT_EQ(export_with_file_limit(t.app(), input, limit),
                "No se pudo escribir " + (folder / (slug + ".csv")).string() + ": File too large");
      // The folder itself has to survive the failure, even with nothing in it: the iterator throws
      // if it is gone. Directory order is unspecified, so both lists are sorted before they are
      // compared.
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().stem().string());
      std::sort(left.begin(), left.end());
      // The slugs of this case that come before the failing one; the list is empty when the first
      // sheet fails.
      std::vector<std::string> before(
          slugs.begin() + static_cast<std::ptrdiff_t>(c.first),
          slugs.begin() + static_cast<std::ptrdiff_t>(c.first + failing));
      std::sort(before.begin(), before.end());
      EXPECT_EQ(left, before);
      // The files that stay must be complete, byte for byte as without the limit, not just
      // present.
      for (std::size_t k = 0; k < failing; ++k)
        EXPECT_EQ(contents_of(folder / (slugs[c.first + k] + ".csv")), bytes[k])
            << slugs[c.first + k];
      // Otherwise the next limit's export would take the name with " (2)", and the path expected
      // above would be wrong.
      fs::remove_all(folder);
    }
  }
}

TEST_F(ExportReports, AWorkbookThatCannotBeSavedSaysTheLibrarysSentenceOnce) {
  Db held = open_db(t.app());  // as above
  (void)testing::scalar_i64(held, "SELECT count(*) FROM sale");
  // 2000 bytes are too few for the workbook, so saving it fails after its name has been claimed.
  const std::optional<std::string> error =
      export_with_file_limit(t.app(), ExportInput{d.today, d.today, {"ventas"}, "xlsx"}, 2000);
  ASSERT_TRUE(error.has_value());
  // The library's own sentence, which ends in a point, then the question.
  const std::string prefix = "No se pudo crear el Excel: ";
  const std::string question = ". ¿Está abierto en otro programa?";
  // rfind from position 0 can only match at the start, so this tests the prefix.
  EXPECT_EQ(error->rfind(prefix, 0), 0u) << *error;
  // The size is compared first, because the subtraction is unsigned and would wrap on a shorter
  // text.
  EXPECT_TRUE(error->size() > question.size() &&
              error->compare(error->size() - question.size(), question.size(), question) == 0)
      << *error;
  // The library's text ends in a point and the question brings its own, so joining them blindly
  // would give two.
  EXPECT_EQ(error->find(".."), std::string::npos) << *error;
  EXPECT_TRUE(fs::is_empty(t.app().downloads_dir));  // the claimed file went with it
}

TEST(ExportReportsWorkbookError, OnePointBetweenTheLibrarysTextAndTheQuestion) {
  // One text that ends in a point and one that doesn't: both must come out with exactly one before
  // the question.
  const struct {
    const char* library;
    const char* shown;
  } cases[] = {
      {"Error creating output xlsx file. Usually a permissions error.",
       "No se pudo crear el Excel: Error creating output xlsx file. Usually a permissions error. "
       "¿Está abierto en otro programa?"},
      {"no se pudo preparar el libro",
       "No se pudo crear el Excel: no se pudo preparar el libro. ¿Está abierto en otro programa?"},
  };
  for (const auto& c : cases) EXPECT_EQ(workbook_failure_text(c.library), c.shown) << c.library;
}

TEST_F(ExportReports, DownloadsFolderIsMadeWhenMissing) {
  fs::remove_all(t.app().downloads_dir);
  // The parent of the file is gone at this moment, so the export has to create the folder before
  // it claims a name in it.
  const Json r = t.ok("export_reports", export_args(d.today, d.today, Json{"clientes"}, "xlsx"));
  EXPECT_TRUE(fs::is_regular_file(r["path"].get<std::string>()));
}

TEST(ExportReportsInput, RefusedInTheOrderOfTheChecks) {
  TempApp t;
  struct Case {
    Json input;
    std::string error;
  };
  // The order is date shape, date order, format, then groups. Several inputs break more than one
  // rule, and the error expected is that of the earliest check. Case counts: "XLSX" is no format
  // and "Ventas" is no group, and a list with only unknown groups is refused like an empty one.
  const std::vector<Case> cases = {
      {{{"date_from", "2025-3-07"},
        {"date_to", "2025-03-07"},
        {"groups", {"ventas"}},
        {"format", "xlsx"}},
       "Las fechas no son válidas"},
      {{{"date_from", "2025/03/07"},
        {"date_to", "2025-03-07"},
        {"groups", {"ventas"}},
        {"format", "xlsx"}},
       "Las fechas no son válidas"},
      {{{"date_from", "2025-03-07"},
        {"date_to", "2025-03-0x"},
        {"groups", {"ventas"}},
        {"format", "xlsx"}},
       "Las fechas no son válidas"},
      // A bad date wins over a bad format and no groups.
      {{{"date_from", "hoy"},
        {"date_to", "2025-03-07"},
        {"groups", Json::array()},
        {"format", "pdf"}},
       "Las fechas no son válidas"},
      {{{"date_from", "2025-04-01"},
        {"date_to", "2025-03-31"},
        {"groups", {"ventas"}},
        {"format", "XLSX"}},
       "La fecha inicial es posterior a la final"},
      {{{"date_from", "2025-03-01"},
        {"date_to", "2025-03-31"},
        {"groups", {"ventas"}},
        {"format", "XLSX"}},
       "Formato no reconocido"},
      {{{"date_from", "2025-03-01"},
        {"date_to", "2025-03-31"},
        {"groups", Json::array()},
        {"format", "csv"}},
       "Elige al menos un tema para exportar"},
      {{{"date_from", "2025-03-01"},
        {"date_to", "2025-03-31"},
        {"groups", {"Ventas", "todo"}},
        {"format", "csv"}},
       "Elige al menos un tema para exportar"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.err("export_reports", {{"input", c.input}}), c.error) << c.input.dump();
  // A refused export must leave nothing behind, neither a claimed file nor a folder.
  EXPECT_TRUE(fs::is_empty(t.app().downloads_dir));

  // An absent argument is refused while the input is being read, before the checks above. Only the
  // start of the text is compared, as the rest carries the detail.
  EXPECT_EQ(t.err("export_reports", Json::object())
                .rfind("invalid args `input` for command `export_reports`", 0),
            0u);
  // An input without "format" gets this same error, not "Formato no reconocido".
  EXPECT_EQ(
      t.err("export_reports",
            {{"input",
              {{"date_from", "2025-03-01"}, {"date_to", "2025-03-01"}, {"groups", {"ventas"}}}}})
          .rfind("invalid args `input` for command `export_reports`", 0),
      0u);
}

TEST(ExportReportsInput, GroupsPickSheetsInTheirFixedOrder) {
  TempApp t;
  // Also as an array of the four values, and a calendar-impossible day
  // that still has the right shape.
  const Json r =
      t.ok("export_reports",
           {{"input", Json::array({"2025-02-30", "2025-02-30",
                                   Json::array({"inventario", "ventas", "ventas"}), "csv"})}});
  std::vector<std::string> names;
  for (const Json& s : r["sheets"]) {
    names.push_back(s["name"]);
    EXPECT_EQ(s["rows"], 0);
  }
  // Asked for as inventory, sales, sales: the sheets still come out with the sales first, and the
  // repeated group adds nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"Ventas", "Detalle de ventas", "Existencias",
                                             "Movimientos de inventario"}));
  // 30 February passes because only the shape of a date is checked. No row can match it, hence the
  // zeros above.
  EXPECT_EQ(fs::path(r["path"].get<std::string>()).filename(), "Kesto - Reporte 2025-02-30");
}

TEST(ExportReportsInput, ADownloadsFolderThatCannotBeMadeGivesTheSystemsText) {
  TempApp t;
  // A copy, so the changed folder stays within this test and t keeps its own.
  AppContext app = t.app();
  app.downloads_dir = t.app().downloads_dir / "a-file";
  // A regular file sits where the folder should be, so the folder can't be created.
  std::ofstream(app.downloads_dir) << "x";
  // Both formats are tried, since one goes on to claim a file and the other a folder, and the
  // error must be the same.
  for (const char* format : {"xlsx", "csv"}) {
    try {
      export_reports(app, {"2025-03-01", "2025-03-31", {"ventas"}, format});
      FAIL() << "exported";
    } catch (const CommandError& e) {
      EXPECT_STREQ(e.what(), "Not a directory") << format;
    }
  }
}

TEST(ExportReportsInput, NoDownloadsFolderKnown) {
  TempApp t;
  AppContext app = t.app();
  // An empty path stands for a folder that isn't known. It gets a sentence of its own instead of a
  // system error.
  app.downloads_dir.clear();
  try {
    export_reports(app, {"2025-03-01", "2025-03-31", {"ventas"}, "xlsx"});
    FAIL() << "exported";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "No se encontró la carpeta de Descargas");
  }
}

TEST(ExportReportsInput, EmptyShopStillGetsHeaderOnlySheetsAndADefaultName) {
  TempApp t;
  const Json r =
      t.ok("export_reports", export_args("2025-03-01", "2025-03-31", kAllGroups, "xlsx"));
  EXPECT_EQ(fs::path(r["path"].get<std::string>()).filename(),
            "Kesto - Reporte 2025-03-01 a 2025-03-31.xlsx");
  const Json wb = read_xlsx(r["path"].get<std::string>());
  // seed_day was not run, so no store name was inserted and the default one is shown.
  EXPECT_EQ(wb[0]["rows"][2][1]["v"], "Mi tienda");
  EXPECT_EQ(wb[0]["rows"][3][1]["v"], "del 01/03/2025 al 31/03/2025");
  const Json ventas = sheet_of(wb, "Ventas");
  EXPECT_EQ(ventas["rows"].size(), 1u);
  EXPECT_EQ(ventas["freeze"], "A2");
  // With no data the filter covers the header row alone, and P is the 16th column.
  EXPECT_EQ(ventas["filter"], "A1:P1");
}

}  // namespace kesto
