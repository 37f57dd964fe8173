// What the other subsystems may use of the server exchange: the header's
// server-status pill (for the frame).
export { ServerStatusIndicator } from "./server-status-indicator";
