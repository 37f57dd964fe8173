// The workbook form of an export, on libxlsxwriter: a "Resumen" sheet that
// tells what the file holds, then one worksheet per report with a styled
// header row, typed and formatted cells, the header frozen, an autofilter
// over the data and columns as wide as their contents.
//
// Rules easy to break:
//   - The workbook is written in libxlsxwriter's constant-memory mode: each
//     row goes to a temporary file as soon as the next one starts, so rows
//     must come strictly in order and memory stays flat however long the
//     period. Column widths, panes and filters are kept aside and written at
//     the close, so they may be set after the rows.
//   - This libxlsxwriter has no autofit: the widths are measured here, from
//     the texts as the spreadsheet shows them (numbers as formatted,
//     date-times 16 characters).
//   - A worksheet holds 1,048,576 rows: a report longer than that goes on in
//     further worksheets "{title} (2)", "(3)", each with its header.
//   - A cell holds 32,767 characters: a longer text is cut to that length.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/report_sheets.h"

namespace kesto {

// The spreadsheet writer's own failure text; the export command words the
// message around it.
class SpreadsheetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DateTimeParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0;
};

// "yyyy-mm-dd", "yyyy-mm-dd hh:mm" or "yyyy-mm-dd hh:mm:ss" (a "T" may stand
// for the blank, and seconds may carry a fraction), a real calendar day from
// 1900 on and a real time of day; anything else is none.
std::optional<DateTimeParts> parse_report_datetime(std::string_view text);

// How many characters a cell shows in its column's format.
std::size_t displayed_width(const CellView& cell, ColumnKind kind);

using SummaryPairs = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::uint32_t kMaxDataRowsPerWorksheet = 1'048'575;  // header row apart
inline constexpr std::size_t kMaxCellChars = 32'767;

class XlsxReportWriter final : public ReportWriter {
 public:
  // `temp_dir`: where the library keeps the rows until the close (the
  // target's folder keeps them off a memory-backed /tmp); empty for the
  // system's.
  XlsxReportWriter(const std::filesystem::path& path, SummaryPairs summary,
                   const std::filesystem::path& temp_dir = {},
                   std::uint32_t rows_per_worksheet = kMaxDataRowsPerWorksheet);
  ~XlsxReportWriter() override;
  XlsxReportWriter(const XlsxReportWriter&) = delete;
  XlsxReportWriter& operator=(const XlsxReportWriter&) = delete;

  void begin_sheet(std::string_view title, std::string_view slug,
                   std::span<const ReportColumn> columns) override;
  void add_row(std::span<const CellView> cells) override;
  void end_sheet() override;

  // Writes the summary and saves the file. Throws SpreadsheetError.
  void finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Sheets held in memory, written in one go.
void write_report_xlsx(const std::vector<SheetData>& sheets, const SummaryPairs& summary,
                       const std::filesystem::path& path);

}  // namespace kesto
