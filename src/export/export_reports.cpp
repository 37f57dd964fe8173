#include "export/export_reports.h"

#include <sqlite3.h>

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

std::optional<std::string> single_text(Db& db, const char* sql) {
  try {
    Statement st = db.prepare(sql);
    if (!st.step() || st.column_type(0) != SQLITE_TEXT) return std::nullopt;
    return st.get_text(0);
  } catch (const DbError&) {
    return std::nullopt;
  }
}

std::string report_store_name(Db& db) {
  return single_text(db, "SELECT name FROM store ORDER BY id LIMIT 1").value_or("Mi tienda");
}

std::string report_generated_at(Db& db) {
  return single_text(db, "SELECT strftime('%d/%m/%Y %H:%M', 'now', 'localtime')").value_or("");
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

std::string excel_failure(std::string_view error) {
  return fmt::format("No se pudo crear el Excel: {}. ¿Está abierto en otro programa?", error);
}

ExportResult export_xlsx(const AppContext& app, const ExportInput& input,
                         std::vector<ReportSheet> selected) {
  Db db = open_db(app);
  // One snapshot for the whole export: the first read of the transaction
  // fixes it, and every sheet after sees the same shop.
  Transaction snapshot(db);
  const std::string store_name = report_store_name(db);
  const std::string generated_at = report_generated_at(db);
  ReportQueries queries(db, std::move(selected));

  const fs::path folder = prepared_folder(app);
  fs::path target;
  try {
    target = claim_export_file(folder, export_base_name(input.date_from, input.date_to), "xlsx");
  } catch (const CommandError& e) {
    throw CommandError(excel_failure(e.what()));  // the workbook could not be made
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
    throw CommandError(excel_failure(e.what()));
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
  std::vector<std::vector<fs::path>> written(threads);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  auto work = [&](std::size_t t) {
    CsvReportWriter out(target);
    while (!stop) {
      const std::size_t i = next++;
      if (i >= order.size()) break;
      const std::size_t k = order[i];
      try {
        sheets[k] = queries[t]->run_one(k, input.date_from, input.date_to, out);
      } catch (...) {
        failures[k] = std::current_exception();
        stop = true;
      }
    }
    written[t] = out.written();
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work, t);
    work(0);
  }  // joined

  for (const std::exception_ptr& failure : failures) {
    if (!failure) continue;
    try {
      std::rethrow_exception(failure);
    } catch (const CsvWriteError&) {
      throw;  // the files finished before it stay
    } catch (...) {
      std::vector<fs::path> all;
      for (const auto& w : written) all.insert(all.end(), w.begin(), w.end());
      discard(target, all);
      throw;
    }
  }
  return ExportResult{target.string(), std::move(sheets)};
}

}  // namespace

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
