#include "export/export_reports.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "common/error.h"
#include "db/connection.h"
#include "db/report_sheet_rows.h"
#include "export/csv_writer.h"
#include "export/export_files.h"
#include "export/pipelined_writer.h"
#include "export/shared_snapshot.h"
#include "export/xlsx_writer.h"

namespace kesto {

namespace fs = std::filesystem;

namespace {

bool is_iso_date_shape(const std::string& d) {
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
  for (std::size_t i = 0; i < 10; ++i)
    if (i != 4 && i != 7 && (d[i] < '0' || d[i] > '9')) return false;
  return true;
}

// Removes an export that did not finish: the claimed workbook, or the CSV
// files and the folder (left alone should anything else have appeared in it).
void discard(const fs::path& target, const std::vector<fs::path>& files) {
  std::error_code ec;
  for (const fs::path& f : files) fs::remove(f, ec);
  fs::remove(target, ec);
}

}  // namespace

namespace {

fs::path prepared_folder(const AppContext& app) {
  const fs::path& folder = export_folder(app);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw CommandError(ec.message());
  return folder;
}

ExportResult export_xlsx(const AppContext& app, const ExportInput& input,
                         std::vector<ReportSheet> selected) {
  Db db = open_db(app);
  // One snapshot for the whole export: the first read of the transaction
  // fixes it, and every sheet after sees the same shop.
  Transaction snapshot(db);
  const std::string store_name = report_store_name(db).value_or("Mi tienda");
  const std::string generated_at = report_generated_at(db).value_or("");
  ReportQueries queries(db, std::move(selected));

  const fs::path folder = prepared_folder(app);
  fs::path target;
  try {
    target = claim_export_file(folder, export_base_name(input.date_from, input.date_to), "xlsx");
  } catch (const CommandError& e) {
    throw CommandError(workbook_failure_text(e.what()));  // the workbook could not be made
  }
  ExportResult result;
  try {
    XlsxReportWriter out(target,
                         {{"Tienda", store_name},
                          {"Periodo", period_text(input.date_from, input.date_to)},
                          {"Generado", generated_at},
                          {"Nota", kExportNote}},
                         folder);
    {
      PipelinedWriter pipe(out);
      result.sheets = queries.run(input.date_from, input.date_to, pipe);
      pipe.finish();
    }
    out.finish();
  } catch (const SpreadsheetError& e) {
    discard(target, {});
    throw CommandError(workbook_failure_text(e.what()));
  } catch (...) {
    discard(target, {});
    throw;
  }
  result.path = target.string();
  return result;
}

// The CSV files are independent of each other, so the sheets are read and
// written on a few threads at once, each with its own connection, all on
// one snapshot (shared_snapshot.h). The sheets of lines go first: they take
// longest.
constexpr std::size_t kCsvThreads = 3;
constexpr int kCsvCacheKib = 32768;  // per connection

// A failure must end the CSV export as if the sheets were written one after
// another in their order: every file before the failing sheet is there,
// none after it, and the error is that sheet's. Since the threads take the
// sheets in another order, a failure at sheet k only lowers a bar to k:
// sheets past the bar are no longer begun, one being written is given up at
// its next row (SheetGivenUp), and those already finished are removed at
// the end, while the sheets before k are still written.
struct SheetGivenUp {};

class BarredWriter final : public ReportWriter {
 public:
  BarredWriter(ReportWriter& target, const std::atomic<std::size_t>& bar, std::size_t sheet)
      : target_(target), bar_(bar), sheet_(sheet) {}

  void begin_sheet(std::string_view title, std::string_view slug,
                   std::span<const ReportColumn> columns) override {
    target_.begin_sheet(title, slug, columns);
  }
  void add_row(std::span<const CellView> cells) override {
    if (bar_.load(std::memory_order_relaxed) < sheet_) throw SheetGivenUp{};
    target_.add_row(cells);
  }
  void end_sheet() override { target_.end_sheet(); }

 private:
  ReportWriter& target_;
  const std::atomic<std::size_t>& bar_;
  std::size_t sheet_;
};

void lower_to(std::atomic<std::size_t>& bar, std::size_t k) {
  std::size_t seen = bar.load();
  while (k < seen && !bar.compare_exchange_weak(seen, k)) {
  }
}

ExportResult export_csv(const AppContext& app, const ExportInput& input,
                        std::vector<ReportSheet> selected) {
  const std::size_t threads = std::min(kCsvThreads, selected.size());
  std::vector<Db> readers = open_shared_snapshot(app, threads);
  std::vector<std::unique_ptr<ReportQueries>> queries;
  queries.reserve(readers.size());
  for (Db& db : readers)
    queries.push_back(std::make_unique<ReportQueries>(db, selected, kCsvCacheKib));

  std::vector<std::size_t> order;
  for (std::size_t pass = 0; pass < 2; ++pass)
    for (std::size_t k = 0; k < selected.size(); ++k) {
      const bool lines =
          std::any_of(selected[k].columns.begin(), selected[k].columns.end(),
                      [](const ReportColumn& c) { return c.product != ProductField::none; });
      if (lines == (pass == 0)) order.push_back(k);
    }

  const fs::path folder = prepared_folder(app);
  const fs::path target =
      claim_export_folder(folder, export_base_name(input.date_from, input.date_to));

  std::vector<SheetSummary> sheets(selected.size());
  std::vector<std::exception_ptr> failures(selected.size());
  std::vector<fs::path> files(selected.size());   // of each sheet finished
  std::atomic<std::size_t> bar{selected.size()};  // the first sheet that failed
  std::atomic<std::size_t> next{0};
  auto work = [&](std::size_t t) {
    CsvReportWriter out(target);
    for (;;) {
      const std::size_t i = next++;
      if (i >= order.size()) break;
      const std::size_t k = order[i];
      if (k > bar.load()) continue;
      try {
        BarredWriter barred(out, bar, k);
        sheets[k] = queries[t]->run_one(k, input.date_from, input.date_to, barred);
        files[k] = out.written().back();
      } catch (const SheetGivenUp&) {
        out.abandon();
      } catch (...) {
        out.abandon();
        failures[k] = std::current_exception();
        lower_to(bar, k);
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work, t);
    work(0);
  }  // joined

  const std::size_t failed = bar.load();
  if (failed == selected.size()) return ExportResult{target.string(), std::move(sheets)};
  try {
    std::rethrow_exception(failures[failed]);
  } catch (const CsvWriteError&) {
    // The files before it stay; none after it.
    std::error_code ec;
    for (std::size_t k = failed + 1; k < files.size(); ++k)
      if (!files[k].empty()) fs::remove(files[k], ec);
    throw;
  } catch (...) {
    std::vector<fs::path> all;
    for (const fs::path& f : files)
      if (!f.empty()) all.push_back(f);
    discard(target, all);
    throw;
  }
}

}  // namespace

std::string workbook_failure_text(std::string_view library_text) {
  // The library's texts are sentences of their own, most already ending in
  // a point ("… Usually a permissions error."): one point, never two.
  const bool has_point = !library_text.empty() && library_text.back() == '.';
  return fmt::format("No se pudo crear el Excel: {}{} ¿Está abierto en otro programa?",
                     library_text, has_point ? "" : ".");
}

ExportResult export_reports(const AppContext& app, const ExportInput& input) {
  if (!is_iso_date_shape(input.date_from) || !is_iso_date_shape(input.date_to))
    throw CommandError("Las fechas no son válidas");
  if (input.date_from > input.date_to)
    throw CommandError("La fecha inicial es posterior a la final");
  if (input.format != "xlsx" && input.format != "csv") throw CommandError("Formato no reconocido");
  std::vector<ReportSheet> selected = filter_sheets_by_groups(report_sheets(), input.groups);
  if (selected.empty()) throw CommandError("Elige al menos un tema para exportar");
  return input.format == "xlsx" ? export_xlsx(app, input, std::move(selected))
                                : export_csv(app, input, std::move(selected));
}

}  // namespace kesto
