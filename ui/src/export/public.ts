// What the other subsystems may use of the export: its dialog, which the
// reports view shows from its "Exportar" button.
export { ExportDialog } from "./export-dialog";
