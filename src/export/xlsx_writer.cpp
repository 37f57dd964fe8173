/*
 * Writes report sheets into an .xlsx workbook through libxlsxwriter, row by row, and closes it
 * with a summary sheet. Rows go straight to the library; what stays here is the state of the
 * current worksheet (row count, column widths) and a list of finished parts. A sheet longer than
 * the row limit continues in further worksheets, which add_row opens through close_part and
 * start_part. The calls must run begin_sheet, add_row, end_sheet for each sheet and then finish(),
 * which fills the summary from that list and saves. The parsing and width helpers above decide how
 * a cell is stored and how wide its column becomes.
 */
#include "export/xlsx_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "common/money.h"

namespace kesto {

namespace fs = std::filesystem;

// --- Date-times ---

namespace {

// Reads exactly `n` digits at `at`, with no sign or space allowed. `out` is left alone on failure,
// and a text that is too short fails instead of being read past its end.
bool digits(std::string_view t, std::size_t at, std::size_t n, int& out) {
  if (at + n > t.size()) return false;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
  }
  out = v;
  return true;
}

// So 2024 and 2000 are leap years and 1900 is not.
bool leap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` must be 1 to 12, since it indexes the table; the parser tests the month before it calls
// this.
int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

}  // namespace

// Accepts a date alone, or one with hours and minutes, with seconds, or with a fraction of a
// second, separated by a space or a T. Anything else, a trailing time zone included, gives
// nullopt, and write_cell then keeps the value as text.
std::optional<DateTimeParts> parse_report_datetime(std::string_view t) {
  DateTimeParts d;
  // The length is tested first, so positions 4 and 7 exist when they are read.
  if (t.size() < 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  if (!digits(t, 0, 4, d.year) || !digits(t, 5, 2, d.month) || !digits(t, 8, 2, d.day))
    return std::nullopt;
  // The order matters: days_in_month may be called only once the month is known to be valid.
  // Excel's usual calendar starts in 1900, hence the lowest year.
  if (d.year < 1900 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > days_in_month(d.year, d.month))
    return std::nullopt;
  if (t.size() == 10) return d;
  if (t.size() < 16 || (t[10] != ' ' && t[10] != 'T') || t[13] != ':') return std::nullopt;
  if (!digits(t, 11, 2, d.hour) || !digits(t, 14, 2, d.minute)) return std::nullopt;
  if (d.hour > 23 || d.minute > 59) return std::nullopt;
  if (t.size() == 16) return d;
  int whole = 0;
  if (t[16] != ':' || !digits(t, 17, 2, whole) || whole > 59) return std::nullopt;
  d.second = whole;
  if (t.size() == 19) return d;
  // A fraction of a second: a point and one or more digits, nothing after.
  if (t[19] != '.' || t.size() == 20) return std::nullopt;
  // Each digit weighs a tenth of the one before: ".25" gives 2 * 0.1 + 5 * 0.01 = 0.25.
  double fraction = 0, scale = 0.1;
  for (std::size_t i = 20; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    fraction += (t[i] - '0') * scale;
    scale /= 10;
  }
  d.second += fraction;
  return d;
}

// --- Widths ---

namespace {

std::size_t decimal_digits(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// Digits plus the thousands separators of "#,##0".
std::size_t grouped_digits(std::uint64_t v) {
  const std::size_t d = decimal_digits(v);
  // 1234567 has 7 digits and (7 - 1) / 3 = 2 separators, 9 characters in all; 999 has none.
  return d + (d - 1) / 3;
}

// The widest line of a text, in characters (UTF-8 lead bytes).
std::size_t text_width(std::string_view t) {
  std::size_t widest = 0, line = 0;
  for (unsigned char c : t) {
    if (c == '\n') {
      widest = std::max(widest, line);
      line = 0;
    } else if ((c & 0xC0) != 0x80) {
      ++line;
    }
  }
  // The last line has no newline after it, so it is compared here.
  return std::max(widest, line);
}

constexpr double kHuge = 1e15;  // beyond this the formats show no decimals to count

}  // namespace

std::size_t displayed_width(const CellView& cell, ColumnKind kind) {
  if (cell.type == CellView::Type::empty) return 0;
  if (cell.type == CellView::Type::text) {
    // 16 is the length of "dd/mm/yyyy hh:mm", the format such a cell gets, however long the stored
    // text is.
    if (kind == ColumnKind::datetime && parse_report_datetime(cell.text)) return 16;
    return std::min(text_width(cell.text), kMaxCellChars);
  }
  const double n = cell.number;
  const std::size_t sign = n < 0 ? 1 : 0;
  const double a = std::fabs(n);
  switch (kind) {
    case ColumnKind::integer:  // "0"
      // Tested before llround, whose result is undefined for values beyond its range. 1e15 has 16
      // digits.
      if (a >= kHuge) return sign + 16;
      // The sign counts only if something is left after rounding: -0.4 is measured as "0", one
      // character.
      return (std::llround(a) != 0 ? sign : 0) +
             decimal_digits(static_cast<std::uint64_t>(std::llround(a)));
    case ColumnKind::money: {  // "$#,##0.00"
      // Sign, "$", 16 digits with 5 separators, and ".00".
      if (a >= kHuge) return sign + 1 + 21 + 3;
      // 1234.5 becomes 123450 cents: 1 for "$", 5 for "1,234" and 3 for ".50" make 9.
      const auto cents = static_cast<std::uint64_t>(std::llround(round_cents(a) * 100));
      return (cents != 0 ? sign : 0) + 1 + grouped_digits(cents / 100) + 3;
    }
    case ColumnKind::quantity: {  // "#,##0.###"
      if (a >= kHuge) return sign + 21;
      const auto thousandths = static_cast<std::uint64_t>(std::llround(a * 1000));
      std::size_t decimals = 3;
      std::uint64_t frac = thousandths % 1000;
      // Drops trailing zeros of the thousandths. For 2.5 the rest is 500, then 50, then 5, which
      // leaves one decimal: "2.5", width 3.
      while (decimals > 0 && frac % 10 == 0) {
        frac /= 10;
        --decimals;
      }
      return (thousandths != 0 ? sign : 0) + grouped_digits(thousandths / 1000) +
             (decimals > 0 ? 1 + decimals : 0);
    }
    default: {  // General: at most about eleven characters
      char buf[64];
      const auto r = std::to_chars(buf, buf + sizeof buf, n);
      return std::min<std::size_t>(static_cast<std::size_t>(r.ptr - buf), 11);
    }
  }
}

// --- The writer ---

namespace {

// Cuts a text to the cell limit without splitting a character.
std::string_view cut_to_cell(std::string_view t) {
  if (t.size() <= kMaxCellChars) return t;  // bytes bound characters
  std::size_t chars = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) {
      // The cut falls on the first byte of the character after the limit, so the one before it is
      // whole.
      if (chars == kMaxCellChars) return t.substr(0, i);
      ++chars;
    }
  }
  return t;
}

// The library reports errors by return code; this turns them into exceptions so that a failed
// write cannot go unnoticed.
void check(lxw_error e) {
  if (e != LXW_NO_ERROR) throw SpreadsheetError(lxw_strerror(e));
}

constexpr double kSummaryWidthA = 28, kSummaryWidthB = 40;
constexpr std::size_t kMaxColumnWidth = 80;

}  // namespace

struct XlsxReportWriter::Impl {
  fs::path path;
  SummaryPairs summary;
  std::uint32_t rows_per_worksheet;
  std::string temp_dir;
  // Owned here until finish() closes it; null means there is nothing to close. The worksheets and
  // formats below belong to the workbook and end with it.
  lxw_workbook* wb = nullptr;
  lxw_worksheet* summary_sheet = nullptr;
  lxw_format *title = nullptr, *label = nullptr, *header = nullptr, *integer = nullptr,
             *quantity = nullptr, *money = nullptr, *datetime = nullptr;

  // The report being written and its current worksheet.
  std::string report_title;
  std::vector<ReportColumn> columns;
  lxw_worksheet* ws = nullptr;
  int part = 0;
  std::uint32_t rows_in_part = 0;
  std::vector<std::size_t> widths;
  std::string cut;  // a text after cutting it to the cell limit
  std::vector<std::pair<std::string, std::uint64_t>> listed;  // worksheet, rows

  ~Impl() {
    // Never saved: the library still has to let go of its memory and its
    // temporary files; closing writes the file, which the caller removes.
    if (wb != nullptr) workbook_close(wb);
  }

  lxw_format* number_format(const char* code) {
    lxw_format* f = workbook_add_format(wb);
    format_set_num_format(f, code);
    return f;
  }

  void start_part() {
    ++part;
    // The first part has the bare title, the next ones "Ventas (2)", "Ventas (3)". Excel allows 31
    // characters in a sheet name, so a title needs room for the suffix: "Movimientos de inventario
    // (2)" already takes 29.
    const std::string name = part == 1 ? report_title : fmt::format("{} ({})", report_title, part);
    ws = workbook_add_worksheet(wb, name.c_str());
    if (ws == nullptr) throw SpreadsheetError(fmt::format("no se pudo añadir la hoja {}", name));
    rows_in_part = 0;
    widths.assign(columns.size(), 0);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // A header is a view with no promise of a closing NUL, so it is copied for the C call.
      const std::string header_text(columns[c].header);
      check(worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), header_text.c_str(), header));
      // The header is bold and carries the filter's button.
      widths[c] = text_width(columns[c].header) + 3;
    }
    listed.emplace_back(name, 0);
  }

  void close_part() {
    worksheet_freeze_panes(ws, 1, 0);
    // Without the test for no columns, 0 - 1 would wrap around to a huge column number.
    const lxw_col_t last_col = static_cast<lxw_col_t>(columns.empty() ? 0 : columns.size() - 1);
    // Spans the header, row 0, to the last data row; a sheet without rows gets a filter on the
    // header alone.
    check(worksheet_autofilter(ws, 0, 0, rows_in_part, last_col));
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // Widths are known only once the rows are written. "Folio" starts at 5 + 3 = 8 and becomes
      // 10 with the margin; long texts stop at 80.
      const double w = static_cast<double>(std::min(widths[c] + 2, kMaxColumnWidth));
      check(worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), w,
                                 nullptr));
    }
    listed.back().second = rows_in_part;
    ws = nullptr;
  }

  void write_cell(lxw_row_t row, std::size_t c, const CellView& cell) {
    const auto col = static_cast<lxw_col_t>(c);
    const ColumnKind kind = columns[c].kind;
    switch (cell.type) {
      case CellView::Type::empty:
        return;
      case CellView::Type::number: {
        // A number in a text or date-time column gets no format and shows as General.
        lxw_format* f = kind == ColumnKind::integer    ? integer
                        : kind == ColumnKind::quantity ? quantity
                        : kind == ColumnKind::money    ? money
                                                       : nullptr;
        check(worksheet_write_number(ws, row, col, cell.number, f));
        break;
      }
      case CellView::Type::text: {
        if (kind == ColumnKind::datetime) {
          if (const auto d = parse_report_datetime(cell.text)) {
            lxw_datetime dt{d->year, d->month, d->day, d->hour, d->minute, d->second};
            check(worksheet_write_datetime(ws, row, col, &dt, datetime));
            widths[c] = std::max<std::size_t>(widths[c], 16);
            return;
          }
        }
        const std::string_view t = cut_to_cell(cell.text);
        const char* text = cell.text.data();  // followed by a NUL (see CellView)
        // An uncut text is passed on without a copy. A cut one has no NUL where it now ends, so it
        // needs its own string.
        if (t.size() != cell.text.size()) {
          cut.assign(t);
          text = cut.c_str();
        }
        check(worksheet_write_string(ws, row, col, text, nullptr));
        break;
      }
    }
    widths[c] = std::max(widths[c], displayed_width(cell, kind));
  }
};

XlsxReportWriter::XlsxReportWriter(const fs::path& path, SummaryPairs summary,
                                   const fs::path& temp_dir, std::uint32_t rows_per_worksheet)
    : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.path = path;
  m.summary = std::move(summary);
  // At least 1: with 0 the test in add_row would match just once, leaving an empty part, and the
  // sheet would never be split again.
  m.rows_per_worksheet = std::clamp<std::uint32_t>(rows_per_worksheet, 1, kMaxDataRowsPerWorksheet);
  m.temp_dir = temp_dir.string();
  lxw_workbook_options options{};
  // Keeps one row per worksheet in memory and sends the earlier ones to temporary files, so cells
  // have to be written in row order.
  options.constant_memory = LXW_TRUE;
  options.tmpdir = m.temp_dir.empty() ? nullptr : m.temp_dir.data();
  m.wb = workbook_new_opt(path.c_str(), &options);
  // Throwing from here or below still destroys Impl, which closes the workbook if there is one.
  if (m.wb == nullptr) throw SpreadsheetError("no se pudo preparar el libro");

  m.title = workbook_add_format(m.wb);
  format_set_bold(m.title);
  format_set_font_size(m.title, 14);
  m.label = workbook_add_format(m.wb);
  format_set_bold(m.label);
  m.header = workbook_add_format(m.wb);
  format_set_bold(m.header);
  format_set_bg_color(m.header, 0xEEF1F6);
  format_set_bottom(m.header, LXW_BORDER_THIN);
  format_set_bottom_color(m.header, 0xB8C0CC);
  m.integer = m.number_format("0");
  m.quantity = m.number_format("#,##0.###");
  m.money = m.number_format("$#,##0.00");
  m.datetime = m.number_format("dd/mm/yyyy hh:mm");

  // First in the workbook; filled at the end, once the row counts are known.
  m.summary_sheet = workbook_add_worksheet(m.wb, "Resumen");
  if (m.summary_sheet == nullptr) throw SpreadsheetError("no se pudo añadir la hoja Resumen");
}

XlsxReportWriter::~XlsxReportWriter() = default;

void XlsxReportWriter::begin_sheet(std::string_view title, std::string_view,
                                   std::span<const ReportColumn> columns) {
  Impl& m = *impl_;
  m.report_title = std::string(title);
  m.columns.assign(columns.begin(), columns.end());
  m.part = 0;
  m.start_part();
}

void XlsxReportWriter::add_row(std::span<const CellView> cells) {
  Impl& m = *impl_;
  // Split when a further row arrives, not when the part fills up, so an exactly full sheet gets no
  // empty part after it. With a limit of 2, five rows make parts of 2, 2 and 1.
  if (m.rows_in_part == m.rows_per_worksheet) {
    m.close_part();
    m.start_part();
  }
  // Row 0 is the header, so the first data row is 1 and the count doubles as the row number.
  const lxw_row_t row = ++m.rows_in_part;
  for (std::size_t c = 0; c < cells.size() && c < m.columns.size(); ++c)
    m.write_cell(row, c, cells[c]);
}

void XlsxReportWriter::end_sheet() {
  impl_->close_part();
}

void XlsxReportWriter::finish() {
  Impl& m = *impl_;
  lxw_worksheet* s = m.summary_sheet;
  check(worksheet_write_string(s, 0, 0, "Kesto POS · Reporte exportado", m.title));
  lxw_row_t row = 2;
  for (const auto& [label, value] : m.summary) {
    check(worksheet_write_string(s, row, 0, label.c_str(), m.label));
    if (!value.empty()) check(worksheet_write_string(s, row, 1, value.c_str(), nullptr));
    ++row;
  }
  // The table has a fixed place, counted from 0: the pairs start at row 2, so five of them fit in
  // rows 2 to 6 above it.
  row = 7;
  check(worksheet_write_string(s, row, 0, "Hoja", m.header));
  check(worksheet_write_string(s, row, 1, "Registros", m.header));
  // Lists worksheets and not reports, so a split sheet has a line with its own count for each
  // part.
  for (const auto& [name, rows] : m.listed) {
    ++row;
    check(worksheet_write_string(s, row, 0, name.c_str(), nullptr));
    check(worksheet_write_number(s, row, 1, static_cast<double>(rows), nullptr));
  }
  check(worksheet_set_column(s, 0, 0, kSummaryWidthA, nullptr));
  check(worksheet_set_column(s, 1, 1, kSummaryWidthB, nullptr));
  lxw_workbook* wb = m.wb;
  // Cleared before closing, because workbook_close frees the workbook even when it returns an
  // error, and the destructor would otherwise close it a second time.
  m.wb = nullptr;
  check(workbook_close(wb));
}

// Sends sheets held in memory through the same writer as the streamed ones. The cell views point
// into `sheets`, and one vector is used again for all rows.
void write_report_xlsx(const std::vector<SheetData>& sheets, const SummaryPairs& summary,
                       const fs::path& path) {
  XlsxReportWriter out(path, summary);
  std::vector<CellView> cells;
  for (const SheetData& sheet : sheets) {
    out.begin_sheet(sheet.title, sheet.slug, sheet.columns);
    for (const auto& row : sheet.rows) {
      cells.clear();
      for (const CellValue& c : row) cells.push_back(view_of(c));
      out.add_row(cells);
    }
    out.end_sheet();
  }
  out.finish();
}

}  // namespace kesto
