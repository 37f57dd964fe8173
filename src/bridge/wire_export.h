// The report export's records on the wire.
#pragma once

#include "bridge/wire.h"
#include "export/export_reports.h"
#include "export/report_sheets.h"

namespace kesto {

// Compile-time wire descriptions for a report export: the request with its date range, groups and
// format, and the result with the file's path and its sheets.
template <>
struct Wire<ExportInput> {
  static constexpr std::string_view name = "ExportInput";
  static constexpr auto fields = std::tuple{
      field("date_from", &ExportInput::date_from), field("date_to", &ExportInput::date_to),
      field("groups", &ExportInput::groups), field("format", &ExportInput::format)};
};

template <>
struct Wire<SheetSummary> {
  static constexpr std::string_view name = "SheetSummary";
  // rows is a single member on the wire, beside the sheet's name; a sheet's cells have no key
  // here.
  static constexpr auto fields =
      std::tuple{field("name", &SheetSummary::name), field("rows", &SheetSummary::rows)};
};

template <>
struct Wire<ExportResult> {
  static constexpr std::string_view name = "ExportResult";
  static constexpr auto fields =
      std::tuple{field("path", &ExportResult::path), field("sheets", &ExportResult::sheets)};
};

}  // namespace kesto
