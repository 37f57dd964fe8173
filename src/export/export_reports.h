// export_reports: a period, the report groups wanted and a format become
// files in the Downloads folder: one workbook "Kesto - Reporte ….xlsx" with
// a summary sheet, or a folder "Kesto - Reporte …" of CSV files, one per
// report sheet.
//
// Rules easy to break:
//   - The input is checked in a fixed order (dates, their order, format,
//     groups), so a request wrong in several ways always gets the same text.
//   - Every sheet and the summary's store name and time are read from one
//     state of the database (one read transaction; for CSV, where the
//     sheets are read on several threads, read transactions begun together
//     on the same state, shared_snapshot.h): the export is one consistent
//     picture of the shop.
//   - Rows stream from the database into the file (the reading and the
//     writing on two threads, pipelined_writer.h); nothing grows with the
//     period but the file. A failure after the target was claimed
//     removes what this export made, but for a CSV file that fails to
//     write: the files of the sheets before it (in sheet order) stay, none
//     after it, whatever order the threads wrote them in.
//   - Runs on a worker thread; it shares nothing but the database file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/app_context.h"
#include "export/report_sheets.h"

namespace kesto {

struct ExportInput {
  std::string date_from;  // yyyy-mm-dd
  std::string date_to;
  std::vector<std::string> groups;
  std::string format;  // "xlsx" or "csv"
};

struct ExportResult {
  std::string path;  // the workbook, or the folder of CSV files
  std::vector<SheetSummary> sheets;
};

inline constexpr const char* kExportNote =
    "Existencias y saldos de clientes son al momento de exportar; lo demás, del periodo.";

ExportResult export_reports(const AppContext& app, const ExportInput& input);

// The answer when the workbook cannot be made, around the spreadsheet
// library's own text.
std::string workbook_failure_text(std::string_view library_text);

}  // namespace kesto
