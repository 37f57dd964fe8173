// What the other subsystems may use of the server exchange: the header's
// server-status pill (for the frame) and the "Respaldo" settings tab.
export { ServerStatusIndicator } from "./server-status-indicator";
export { BackupPanel } from "./backup-panel";
