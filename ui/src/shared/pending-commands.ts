// Calls the page makes that the command table does not answer.
//
// ShellQueries are questions for the window itself, answered before the
// table is looked at. PendingCommands are commands whose subsystem is not
// built yet: until it is, the table answers them "Command … not found",
// which the screens word as a failure. A test checks that none of them is
// in the table, so each leaves this list the day its subsystem lands.

export interface ShellQueries {
  "plugin:app|version": { args: Record<string, never>; result: string };
}

export interface RestoreResult {
  restored: number;
  from_terminal: string | null;
  last_sync_at: string | null;
}

// The export of report groups for a period, and the opening of what it wrote.
export interface ExportInput {
  date_from: string;
  date_to: string;
  groups: string[];
  format: string;
}

export interface SheetSummary {
  name: string;
  rows: number;
}

export interface ExportResult {
  path: string;
  sheets: SheetSummary[];
}

export interface PendingCommands {
  restore_catalog: { args: Record<string, never>; result: RestoreResult };
  export_reports: { args: { input: ExportInput }; result: ExportResult };
  open_export: { args: { path: string; reveal: boolean }; result: null };
}

export const PENDING_COMMANDS: readonly (keyof PendingCommands)[] = [
  "restore_catalog",
  "export_reports",
  "open_export",
];
