#include "export/export_reports.h"

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "common/error.h"
#include "db/connection.h"
#include "export/csv_writer.h"
#include "export/export_files.h"
#include "export/pipelined_writer.h"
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

ExportResult export_reports(const AppContext& app, const ExportInput& input) {
  if (!is_iso_date_shape(input.date_from) || !is_iso_date_shape(input.date_to))
    throw CommandError("Las fechas no son válidas");
  if (input.date_from > input.date_to)
    throw CommandError("La fecha inicial es posterior a la final");
  if (input.format != "xlsx" && input.format != "csv") throw CommandError("Formato no reconocido");
  std::vector<ReportSheet> selected = filter_sheets_by_groups(report_sheets(), input.groups);
  if (selected.empty()) throw CommandError("Elige al menos un tema para exportar");

  Db db = open_db(app);
  // One snapshot for the whole export: the first read of the transaction
  // fixes it, and every sheet after sees the same shop.
  Transaction snapshot(db);
  const std::string store_name = report_store_name(db);
  const std::string generated_at = report_generated_at(db);
  ReportQueries queries(db, std::move(selected));

  const fs::path& folder = export_folder(app);
  {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw CommandError(ec.message());
  }
  const std::string base = export_base_name(input.date_from, input.date_to);

  ExportResult result;
  if (input.format == "xlsx") {
    const fs::path target = claim_export_file(folder, base, "xlsx");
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
      throw CommandError(
          fmt::format("No se pudo crear el Excel: {}. ¿Está abierto en otro programa?", e.what()));
    } catch (...) {
      discard(target, {});
      throw;
    }
    result.path = target.string();
  } else {
    const fs::path target = claim_export_folder(folder, base);
    CsvReportWriter out(target);
    try {
      PipelinedWriter pipe(out);
      result.sheets = queries.run(input.date_from, input.date_to, pipe);
      pipe.finish();
    } catch (const CsvWriteError&) {
      throw;  // the sheets finished before the failing file stay
    } catch (...) {
      discard(target, out.written());
      throw;
    }
    result.path = target.string();
  }
  return result;
}

}  // namespace kesto
