// The CSV form of an export: one file per report sheet, meant for other
// programs. UTF-8 with a byte-order mark (so spreadsheets read the accents),
// commas, CR LF after every line, plain numbers with a decimal point and no
// thousands separator or currency sign, date-times as stored.
//
// Rules easy to break:
//   - A text cell that begins with "=", "+", "-", "@", a tab or a carriage
//     return is written with a single quote in front: a spreadsheet opening
//     the file would otherwise run it as a formula, and product names come
//     from outside (the maker's server). Numbers are never touched.
//   - A file is claimed with create-new: an existing file is never
//     overwritten.
//   - Rows are written as they come, through a buffer, so memory does not
//     grow with the period.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"
#include "export/report_sheets.h"

namespace kesto {

// The text of one cell in a CSV line (quoted when needed).
std::string csv_cell_text(const CellView& cell, ColumnKind kind);
// Appends the same to `out`.
void append_csv_cell(std::string& out, const CellView& cell, ColumnKind kind);
// The header texts, quoted when needed, in column order.
std::vector<std::string> header_cells(std::span<const ReportColumn> columns);

// A CSV file that could not be written: "No se pudo escribir {path}: {text}".
class CsvWriteError : public CommandError {
 public:
  using CommandError::CommandError;
};

// Writes one sheet per file "{slug}.csv" into `folder` (which must exist).
// Failures throw CsvWriteError; the failing file is removed, files finished
// before it stay.
class CsvReportWriter final : public ReportWriter {
 public:
  explicit CsvReportWriter(std::filesystem::path folder = {});
  ~CsvReportWriter() override;

  void begin_sheet(std::string_view title, std::string_view slug,
                   std::span<const ReportColumn> columns) override;
  void add_row(std::span<const CellView> cells) override;
  void end_sheet() override;

  // Starts a file at `path` instead of "{slug}.csv" in the folder.
  void begin_file(const std::filesystem::path& path, std::span<const ReportColumn> columns);

  // Gives up the file being written, if any: closed and removed.
  void abandon();

  // Files completely written, in order.
  const std::vector<std::filesystem::path>& written() const { return written_; }

 private:
  void flush();
  [[noreturn]] void fail(int error_number);

  std::filesystem::path folder_;
  std::filesystem::path path_;  // the file being written
  int fd_ = -1;
  std::vector<ColumnKind> kinds_;
  std::string buffer_;
  std::vector<std::filesystem::path> written_;
};

// One sheet held in memory, written to `path` (created, never replaced).
void write_report_csv(const SheetData& sheet, const std::filesystem::path& path);

}  // namespace kesto
