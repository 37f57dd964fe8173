// The export's calls to the back end: writing the chosen report groups of a
// period into the Downloads folder, and opening (or showing) what was written.
import { invoke, type ArgsOf, type ResultOf } from "../shared/invoke";

export type ExportInput = ArgsOf<"export_reports">["input"];
export type ExportResult = ResultOf<"export_reports">;

export function exportReports(input: ExportInput) {
  return invoke("export_reports", { input });
}

export function openExport(path: string, reveal: boolean) {
  return invoke("open_export", { path, reveal });
}
