// What the other subsystems may use of the reports: the view itself, which
// the main layout mounts for "Reportes".
export { ReportsScreen } from "./reports-screen";
