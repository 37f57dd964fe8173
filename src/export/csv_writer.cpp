/*
 * Writes report sheets as CSV files with a byte order mark, a header row and CRLF line ends.
 * begin_sheet or begin_file opens the file and records the column kinds, add_row formats cells by
 * those kinds into a memory buffer, and end_sheet writes out the rest and closes. A sheet has to
 * be ended or abandoned before the next one begins, since they share one descriptor, path and
 * buffer. A failed write removes the unfinished file and throws CsvWriteError.
 */
#include "export/csv_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "common/error.h"
#include "common/money.h"

namespace kesto {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFlushAt = 1 << 20;

// Without a precision, to_chars gives the shortest digits that read back as the same double. The
// largest double has 309 digits before the point, so 400 bytes also leave room for a sign and two
// decimals.
void append_chars(std::string& out, double value, std::chars_format format, int precision = -1) {
  char buf[400];
  const auto r = precision < 0 ? std::to_chars(buf, buf + sizeof buf, value, format)
                               : std::to_chars(buf, buf + sizeof buf, value, format, precision);
  out.append(buf, r.ptr);
}

void append_number(std::string& out, double n, ColumnKind kind) {
  switch (kind) {
    case ColumnKind::integer: {
      std::int64_t whole = 0;
      if (std::isnan(n)) {
        whole = 0;
      } else {
        const double r = std::round(n);  // halves away from zero
        // As a double this limit is 2^63, one more than int64_t can hold. Casting such a value is
        // undefined, so it is clamped, infinities included.
        if (r >= 9223372036854775807.0)
          whole = std::numeric_limits<std::int64_t>::max();
        else if (r <= -9223372036854775808.0)
          whole = std::numeric_limits<std::int64_t>::min();
        else
          whole = static_cast<std::int64_t>(r);
      }
      fmt::format_to(std::back_inserter(out), "{}", whole);
      return;
    }
    case ColumnKind::money:
      append_chars(out, round_cents(n), std::chars_format::fixed, 2);
      return;
    // 1.23456 becomes 1234.56, then 1235, then 1.235; 2.0 is written as 2, without trailing zeros.
    default: {
      // Three decimals at most; beyond 1e15 a double holds no decimals to
      // round (and times 1000 could overflow).
      double r = std::fabs(n) < 1e15 ? std::round(n * 1000.0) / 1000.0 : n;
      if (r == 0) r = 0;  // never "-0"
      append_chars(out, r, std::chars_format::fixed);
    }
  }
}

bool needs_quotes(std::string_view t) {
  return t.find_first_of("\",\r\n") != std::string_view::npos;
}

bool starts_like_formula(std::string_view t) {
  if (t.empty()) return false;
  switch (t.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
      return true;
    default:
      return false;
  }
}

// The apostrophe makes a spreadsheet take the cell as text instead of computing it, and it must
// stand inside the quotes to belong to the cell: =A1,"x" becomes "'=A1,""x""". Number cells do not
// pass through here, so a numeric -5 gets no apostrophe.
void append_text(std::string& out, std::string_view t) {
  const bool neutralise = starts_like_formula(t);
  if (!needs_quotes(t)) {
    if (neutralise) out += '\'';
    out.append(t);
    return;
  }
  out += '"';
  if (neutralise) out += '\'';
  for (char c : t) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

void append_csv_cell(std::string& out, const CellView& cell, ColumnKind kind) {
  switch (cell.type) {
    case CellView::Type::empty:
      return;
    case CellView::Type::number:
      append_number(out, cell.number, kind);
      return;
    case CellView::Type::text:
      append_text(out, cell.text);
      return;
  }
}

std::string csv_cell_text(const CellView& cell, ColumnKind kind) {
  std::string out;
  append_csv_cell(out, cell, kind);
  return out;
}

std::vector<std::string> header_cells(std::span<const ReportColumn> columns) {
  std::vector<std::string> out;
  for (const ReportColumn& c : columns)
    out.push_back(csv_cell_text(CellView::of(c.header), ColumnKind::text));
  return out;
}

CsvReportWriter::CsvReportWriter(fs::path folder) : folder_(std::move(folder)) {}

CsvReportWriter::~CsvReportWriter() {
  if (fd_ >= 0) ::close(fd_);
}

// Always throws. After a failed open fd_ is negative, so a file that already stood at the path is
// not deleted. The error number is an argument because close and unlink may change errno.
void CsvReportWriter::fail(int error_number) {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(path_.c_str());  // ours, half written
  }
  fd_ = -1;
  throw CsvWriteError(
      fmt::format("No se pudo escribir {}: {}", path_.string(), std::strerror(error_number)));
}

void CsvReportWriter::begin_sheet(std::string_view, std::string_view slug,
                                  std::span<const ReportColumn> columns) {
  begin_file(folder_ / (std::string(slug) + ".csv"), columns);
}

void CsvReportWriter::begin_file(const fs::path& path, std::span<const ReportColumn> columns) {
  path_ = path;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0) fail(errno);
  kinds_.clear();
  buffer_.clear();
  buffer_.reserve(kFlushAt + std::size_t{64} * 1024);
  buffer_ += "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) buffer_ += ',';
    append_text(buffer_, columns[i].header);
    kinds_.push_back(columns[i].kind);
  }
  buffer_ += "\r\n";
}

// A row may not have more cells than the sheet has columns, because kinds_ is indexed without a
// check.
void CsvReportWriter::add_row(std::span<const CellView> cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) buffer_ += ',';
    append_csv_cell(buffer_, cells[i], kinds_[i]);
  }
  buffer_ += "\r\n";
  if (buffer_.size() >= kFlushAt) flush();
}

void CsvReportWriter::flush() {
  const char* p = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    // write may take only part of the bytes, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated.
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void CsvReportWriter::end_sheet() {
  flush();
  if (::close(fd_) != 0) {
    const int error_number = errno;
    // Cleared so that fail does not close the descriptor a second time; fail then skips its unlink
    // too, which is why the file is removed here.
    fd_ = -1;
    ::unlink(path_.c_str());
    fail(error_number);
  }
  fd_ = -1;
  written_.push_back(path_);
}

// end_sheet leaves fd_ at -1, so a call after it keeps the finished file.
void CsvReportWriter::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_.c_str());
  fd_ = -1;
}

void write_report_csv(const SheetData& sheet, const fs::path& path) {
  CsvReportWriter out;
  out.begin_file(path, sheet.columns);
  std::vector<CellView> cells;
  for (const auto& row : sheet.rows) {
    cells.clear();
    for (const CellValue& c : row) cells.push_back(view_of(c));
    out.add_row(cells);
  }
  out.end_sheet();
}

}  // namespace kesto
