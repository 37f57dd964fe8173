// What the printing subsystem offers the others: the settings tab (which
// holds the set-up wizard).
export { PrinterSettingsPanel } from "./printer-settings-panel";
