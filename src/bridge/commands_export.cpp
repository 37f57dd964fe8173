// Commands of the report export, with the reader of ExportInput and the
// writer of ExportResult. export_reports runs on the worker pool: a year of
// a busy shop takes seconds, and the window must stay free meanwhile.
#include "bridge/command_table.h"
#include "export/export_reports.h"
#include "export/open_export.h"

namespace kesto {

template <>
struct RecordTraits<ExportInput> {
  static constexpr std::string_view name = "ExportInput";
  static constexpr std::size_t fields = 4;
  static ExportInput read(RecordReader& r) {
    ExportInput in;
    in.date_from = r.required<std::string>("date_from");
    in.date_to = r.required<std::string>("date_to");
    in.groups = r.required<std::vector<std::string>>("groups");
    in.format = r.required<std::string>("format");
    return in;
  }
};

namespace {

Json export_result_json(const ExportResult& result) {
  Json sheets = Json::array();
  for (const SheetSummary& s : result.sheets)
    sheets.push_back(Json{{"name", s.name}, {"rows", s.rows}});
  return Json{{"path", result.path}, {"sheets", std::move(sheets)}};
}

constexpr Command kCommands[] = {
    {"export_reports", CommandMode::async,
     [](const AppContext& app, const Args& a) {
       return export_result_json(export_reports(app, a.record<ExportInput>("input")));
     }},
    {"open_export", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto path = a.text("path");
       open_export(app, path, a.boolean("reveal"));
       return unit();
     }},
};

}  // namespace

std::span<const Command> export_commands() {
  return kCommands;
}

}  // namespace kesto
