// The server exchange's page that another view shows: the settings view's
// "Respaldo" tab. Apart from public.ts, which the point of sale imports, so
// that the start-up script does not carry it.
export { BackupPanel } from "./backup-panel";
