// The two writers on sheets held in memory: the text of a CSV cell, the
// bytes of a CSV file, the workbook's date-times, widths, long texts and
// worksheets that overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "export/csv_writer.h"
#include "export/xlsx_writer.h"
#include "export_readers.h"
#include "support/temp_app.h"

namespace kesto {

namespace fs = std::filesystem;
using K = ColumnKind;

namespace {

// Binary mode keeps "\r\n" and the byte order mark as they are on disk, so the tests can compare
// exact bytes. A file that cannot be opened reads as an empty string, which then fails the
// comparison.
std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Owns a fresh folder for one test and removes it with its contents at the end of the scope. The
// tests declare it first, so it is destroyed last, after a writer that has its file in there.
class TempFolder {
 public:
  TempFolder() : path_(testing::make_temp_dir("writers")) {}
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

// Each row gives a cell, the kind of column it stands in and the exact text csv_cell_text must
// return. A text is guarded whatever the column: "=1,2" gets its quote under money too.
TEST(CsvCellText, Cases) {
  struct Case {
    CellView cell;
    ColumnKind kind;
    std::string text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Integers round halves away from zero (7.5 gives 8, -2.5 gives -3), stop at the ends of the
  // 64-bit range and turn NaN into 0. Money keeps two decimals; a quantity keeps at most three and
  // drops trailing zeros, so 0.33349 becomes 0.333 and 2.0 becomes 2. A text with a comma, a quote
  // or a line break, even a lone "\r", is wrapped in quotes with its inner quotes doubled. The
  // formula guard comes first and the wrapping second, so in "=1,2" the apostrophe ends up inside
  // the quotes.
  const std::vector<Case> cases = {
      {CellView::none(), K::text, ""},
      {CellView::none(), K::money, ""},
      {CellView::of(7.5), K::integer, "8"},
      {CellView::of(-2.5), K::integer, "-3"},
      {CellView::of(12.0), K::integer, "12"},
      {CellView::of(1e30), K::integer, "9223372036854775807"},
      {CellView::of(-inf), K::integer, "-9223372036854775808"},
      {CellView::of(std::nan("")), K::integer, "0"},
      {CellView::of(12.5), K::money, "12.50"},
      {CellView::of(3.0), K::money, "3.00"},
      {CellView::of(-0.5), K::money, "-0.50"},
      {CellView::of(1234.5), K::money, "1234.50"},
      {CellView::of(-0.001), K::money, "0.00"},  // never "-0.00"
      {CellView::of(2.0), K::quantity, "2"},
      {CellView::of(1.5), K::quantity, "1.5"},
      {CellView::of(0.33349), K::quantity, "0.333"},
      {CellView::of(0.3333), K::quantity, "0.333"},
      {CellView::of(0.0005), K::quantity, "0.001"},
      {CellView::of(-0.0001), K::quantity, "0"},
      {CellView::of(123456789.125), K::quantity, "123456789.125"},
      {CellView::of(1e20), K::quantity, "100000000000000000000"},  // never an exponent
      {CellView::of(0.1), K::text, "0.1"},
      {CellView::of(45.0), K::datetime, "45"},
      {CellView::of("Coca 600"), K::text, "Coca 600"},
      {CellView::of("Coca, 600 ml"), K::text, "\"Coca, 600 ml\""},
      {CellView::of("El \"bueno\""), K::text, "\"El \"\"bueno\"\"\""},
      {CellView::of("dos\nlíneas"), K::text, "\"dos\nlíneas\""},
      {CellView::of("fin\r"), K::text, "\"fin\r\""},
      {CellView::of("2025-03-07 14:05:09"), K::datetime, "2025-03-07 14:05:09"},
      {CellView::of("Ñandú ü"), K::text, "Ñandú ü"},
      // Texts a spreadsheet would run as formulas get a quote in front.
      {CellView::of("=HYPERLINK(\"http://x\")"), K::text, "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {CellView::of("+52 55 1234"), K::text, "'+52 55 1234"},
      {CellView::of("-5"), K::text, "'-5"},
      {CellView::of("@SUM(A1)"), K::text, "'@SUM(A1)"},
      {CellView::of("\tcmd"), K::text, "'\tcmd"},
      {CellView::of("=1,2"), K::money, "\"'=1,2\""},
      {CellView::of("a=b"), K::text, "a=b"},
  };
  for (const Case& c : cases) {
    // The input labels a failure because expected texts repeat: NaN as an integer and -0.0001 as a
    // quantity both give "0".
    const std::string what = c.cell.type == CellView::Type::text ? std::string(c.cell.text)
                                                                 : std::to_string(c.cell.number);
    EXPECT_EQ(csv_cell_text(c.cell, c.kind), c.text) << what;
  }
  // Numbers are never neutralised, negative ones included.
  EXPECT_EQ(csv_cell_text(CellView::of(-5.0), K::money), "-5.00");
}

TEST(CsvFile, BytesOfASheet) {
  TempFolder dir;
  // The rows mix texts, numbers and std::monostate, the empty cell. The last row sets an empty
  // text beside an empty cell; both must come out as nothing between the commas.
  SheetData sheet{"Ventas",
                  "ventas",
                  {{"Folio", K::text}, {"Total", K::money}, {"Nota, corta", K::text}},
                  {{std::string("V-1"), 12.5, std::monostate{}},
                   {std::monostate{}, 3.0, std::string("a \"b\"")},
                   {std::string(""), std::monostate{}, std::string("x\ny")}}};
  write_report_csv(sheet, dir.path() / "ventas.csv");
  // The file opens with the UTF-8 byte order mark, and each line, the last included, ends in
  // "\r\n". The line break inside a cell stays the bare "\n" it was stored as.
  EXPECT_EQ(file_bytes(dir.path() / "ventas.csv"),
            "\xEF\xBB\xBF"
            "Folio,Total,\"Nota, corta\"\r\n"
            "V-1,12.50,\r\n"
            ",3.00,\"a \"\"b\"\"\"\r\n"
            ",,\"x\ny\"\r\n");
  // A sheet without rows still gets its byte order mark and header line, so the file is not empty.
  SheetData empty{"Compras", "compras", {{"Compra", K::integer}}, {}};
  write_report_csv(empty, dir.path() / "compras.csv");
  EXPECT_EQ(file_bytes(dir.path() / "compras.csv"),
            "\xEF\xBB\xBF"
            "Compra\r\n");
  // header_cells returns the titles already quoted where needed, one entry per column and not yet
  // joined by commas.
  EXPECT_EQ(header_cells(sheet.columns),
            (std::vector<std::string>{"Folio", "Total", "\"Nota, corta\""}));
}

TEST(CsvFile, NeverReplacesAFileAndSaysWhichOneFailed) {
  TempFolder dir;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the writer meets the path.
  std::ofstream(dir.path() / "ventas.csv") << "mine";
  SheetData sheet{"Ventas", "ventas", {{"Folio", K::text}}, {}};
  try {
    write_report_csv(sheet, dir.path() / "ventas.csv");
    // FAIL returns from the test at once, so the checks after the try block run only when an error
    // was thrown.
    FAIL() << "written";
  } catch (const CsvWriteError& e) {
    EXPECT_EQ(std::string(e.what()),
              "No se pudo escribir " + (dir.path() / "ventas.csv").string() + ": File exists");
  }
  EXPECT_EQ(file_bytes(dir.path() / "ventas.csv"), "mine");
}

// parse_report_datetime either understands the whole text or gives nullopt; there is no partial
// result.
TEST(ReportDateTime, Parsing) {
  struct Case {
    const char* text;
    std::optional<DateTimeParts> parts;
  };
  // The date alone is enough and the time may stop at the minutes; what is left out counts as 0. A
  // trailing space, colon or point spoils the text. February 29 follows the Gregorian rule: 2000
  // is divisible by 400 and has one, 1900 only by 100 and has none.
  const std::vector<Case> cases = {
      {"2025-03-07 14:05:09", DateTimeParts{2025, 3, 7, 14, 5, 9}},
      {"2025-03-07T14:05:09", DateTimeParts{2025, 3, 7, 14, 5, 9}},
      {"2025-03-07 14:05", DateTimeParts{2025, 3, 7, 14, 5, 0}},
      {"2025-03-07", DateTimeParts{2025, 3, 7, 0, 0, 0}},
      {"2025-03-07 14:05:09.5", DateTimeParts{2025, 3, 7, 14, 5, 9.5}},
      {"2024-02-29 00:00:00", DateTimeParts{2024, 2, 29, 0, 0, 0}},
      {"2000-02-29 23:59:59", DateTimeParts{2000, 2, 29, 23, 59, 59}},
      {"2025-02-29 10:00:00", std::nullopt},  // not a leap year
      {"1900-02-29 10:00:00", std::nullopt},
      {"2025-02-30", std::nullopt},
      {"2025-04-31 10:00:00", std::nullopt},
      {"2025-13-01 10:00:00", std::nullopt},
      {"2025-00-10 10:00:00", std::nullopt},
      {"2025-03-00 10:00:00", std::nullopt},
      {"2025-03-07 24:00:00", std::nullopt},
      {"2025-03-07 12:60:00", std::nullopt},
      {"2025-03-07 12:00:60", std::nullopt},
      {"1899-12-31 10:00:00", std::nullopt},  // before the spreadsheet's calendar
      {"2025-03-07 14:05:09 ", std::nullopt},
      {"2025-03-07 14:05:", std::nullopt},
      {"2025-03-07 14:05:09.", std::nullopt},
      {"07/03/2025 14:05", std::nullopt},
      {"mañana", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = parse_report_datetime(c.text);
    // This has to be an ASSERT: the comparison below dereferences both optionals, which is valid
    // only when both hold a value.
    ASSERT_EQ(got.has_value(), c.parts.has_value()) << c.text;
    if (!got) continue;
    EXPECT_EQ(std::tie(got->year, got->month, got->day, got->hour, got->minute, got->second),
              std::tie(c.parts->year, c.parts->month, c.parts->day, c.parts->hour, c.parts->minute,
                       c.parts->second))
        << c.text;
  }
}

TEST(ReportColumnWidth, CountsWhatTheFormatShows) {
  struct Case {
    CellView cell;
    ColumnKind kind;
    std::size_t width;
  };
  // The width is that of the value as formatted: sign, currency sign and thousands separators
  // count, so -1234567.891 as money takes 14. A date counts as its 16-character display form
  // although the stored text has 19, while a text in a date column that is no date counts as
  // itself.
  const std::vector<Case> cases = {
      {CellView::none(), K::money, 0},
      {CellView::of(1234.5), K::money, 9},         // $1,234.50
      {CellView::of(-1234567.891), K::money, 14},  // -$1,234,567.89
      {CellView::of(0.001), K::money, 5},          // $0.00
      {CellView::of(3.0), K::quantity, 1},         // 3
      {CellView::of(2.5), K::quantity, 3},         // 2.5
      {CellView::of(1234.125), K::quantity, 9},    // 1,234.125
      {CellView::of(-0.3333), K::quantity, 6},     // -0.333
      {CellView::of(7.0), K::integer, 1},
      {CellView::of(-12.6), K::integer, 3},  // -13
      {CellView::of(0.1), K::text, 3},
      {CellView::of("2025-03-07 14:05:09"), K::datetime, 16},  // 07/03/2025 14:05
      {CellView::of("sin fecha"), K::datetime, 9},
      {CellView::of("Jabón"), K::text, 5},         // characters, not bytes
      {CellView::of("uno\ndos más"), K::text, 7},  // the widest line
  };
  for (const Case& c : cases) EXPECT_EQ(displayed_width(c.cell, c.kind), c.width) << c.cell.number;
}

TEST(Workbook, LongReportGoesOnInFurtherWorksheets) {
  TempFolder dir;
  const fs::path file = dir.path() / "libro.xlsx";
  // The last argument caps the data rows of one worksheet. With 2, the five sales below split into
  // 2, 2 and 1.
  XlsxReportWriter out(file, {{"Tienda", "T"}, {"Periodo", "P"}, {"Generado", ""}, {"Nota", "N"}},
                       dir.path(), 2);
  const std::vector<ReportColumn> columns = {{"Folio", K::text}, {"Total", K::money}};
  out.begin_sheet("Ventas", "ventas", columns);
  for (int i = 1; i <= 5; ++i) {
    const std::string folio = "V-" + std::to_string(i);
    // The cell only views folio, which dies at the end of this turn, so the writer must be done
    // with the text, or hold its own copy, once add_row returns.
    const CellView row[] = {CellView::of(std::string_view(folio.c_str())), CellView::of(i * 1.5)};
    out.add_row(row);
  }
  out.end_sheet();
  out.begin_sheet("Compras", "compras", columns);
  out.end_sheet();
  out.finish();

  const Json wb = testing::read_xlsx(file);
  std::vector<std::string> titles;
  for (const Json& s : wb) titles.push_back(s["title"]);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Resumen", "Ventas", "Ventas (2)", "Ventas (3)", "Compras"}));
  // Index 0 is the summary, so 3 is "Ventas (3)". Each further worksheet repeats the header, which
  // is why a single sale makes two rows.
  EXPECT_EQ(wb[3]["rows"].size(), 2u);  // header and the fifth sale
  EXPECT_EQ(wb[3]["rows"][0][0]["v"], "Folio");
  EXPECT_EQ(wb[3]["rows"][1][0]["v"], "V-5");
  EXPECT_EQ(wb[3]["freeze"], "A2");
  // The filter spans the header and the data: two sales reach row 3, and a sheet without rows
  // keeps a filter over its header alone.
  EXPECT_EQ(wb[2]["filter"], "A1:B3");
  EXPECT_EQ(wb[4]["filter"], "A1:B1");
  // The summary lists each worksheet; an empty generation time leaves B5 blank.
  EXPECT_EQ(wb[0]["rows"][4][1], nullptr);
  // Indexes count from 0, so the worksheets are listed from row 9 of the summary on. The number
  // beside each is its count of data rows, header left out.
  EXPECT_EQ(wb[0]["rows"][8][0]["v"], "Ventas");
  EXPECT_EQ(wb[0]["rows"][8][1]["v"], 2);
  EXPECT_EQ(wb[0]["rows"][10][0]["v"], "Ventas (3)");
  EXPECT_EQ(wb[0]["rows"][10][1]["v"], 1);
  EXPECT_EQ(wb[0]["rows"][11][1]["v"], 0);
}

TEST(Workbook, CellsOfEveryKindAndTextsBeyondTheCellLimit) {
  TempFolder dir;
  const fs::path file = dir.path() / "libro.xlsx";
  std::string longest;
  for (int i = 0; i < 20000; ++i) longest += "ñ-";  // 40,000 characters, 60,000 bytes
  // Besides fitting values, some cells hold what their column does not expect: a text that is no
  // date under Fecha, numbers under Texto and Fecha, a text under Caja. These must fall back to a
  // plain text or number instead of being lost.
  SheetData sheet{
      "Notas",
      "notas",
      {{"Texto", K::text}, {"Fecha", K::datetime}, {"Cantidad", K::quantity}, {"Caja", K::integer}},
      {{longest, std::string("2025-03-07 14:05:09"), 2.5, 7.0},
       {std::string("control \x01\x02 y tab\t"), std::string("libre"), 3.0, std::monostate{}},
       {3.25, 45.0, std::monostate{}, std::string("x")}}};
  write_report_xlsx({sheet}, {{"Tienda", "T"}, {"Periodo", "P"}, {"Generado", "G"}, {"Nota", "N"}},
                    file);
  const Json wb = testing::read_xlsx(file);
  const Json& rows = wb[1]["rows"];
  const std::string cut = rows[1][0]["v"];
  // The limit counts characters, not bytes: the 32,767 kept here take 49,151 bytes, since each "ñ"
  // needs two. A cut by bytes would keep less text and could split an "ñ".
  EXPECT_EQ(cut, longest.substr(0, 16383 * 3 + 2));  // 32,767 characters: "ñ-" x 16383 and "ñ"
  EXPECT_EQ(rows[1][1],
            (Json{{"t", "d"}, {"v", "2025-03-07 14:05:09"}, {"f", "dd/mm/yyyy hh:mm"}}));
  EXPECT_EQ(rows[1][2]["f"], "#,##0.###");
  EXPECT_EQ(rows[1][3]["f"], "0");
  // Control characters, which XML cannot carry, travel in the format's own
  // escape (_xHHHH_, which spreadsheets turn back): the file stays readable.
  EXPECT_EQ(rows[2][0]["v"], "control _x0001__x0002_ y tab\t");
  EXPECT_EQ(rows[2][1],
            (Json{{"t", "s"}, {"v", "libre"}, {"f", "General"}}));  // not a date: as text
  EXPECT_EQ(rows[2][3], nullptr);
  EXPECT_EQ(rows[3][0], (Json{{"t", "n"}, {"v", 3.25}, {"f", "General"}}));
  // A number in the date column must not take the date format, under which a spreadsheet would
  // show 45 as a day in 1900.
  EXPECT_EQ(rows[3][1], (Json{{"t", "n"}, {"v", 45}, {"f", "General"}}));
  EXPECT_EQ(rows[3][3]["v"], "x");
  EXPECT_EQ(wb[1]["widths"]["A"], 80 + 0.7109375);  // wide texts stop at 80 characters
}

}  // namespace kesto
