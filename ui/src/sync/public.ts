// What the other subsystems may use of the server exchange: the header's
// server-status pill (for the frame), the barcode suggestions beside the
// quick product dialog, and the catalogue restore of the first-run setup
// (the "Respaldo" settings tab is in panels.ts).
export { ServerStatusIndicator } from "./server-status-indicator";
export { EanSuggestionsPanel } from "./ean-suggestions-panel";
export {
  EAN_LOOKUP_MIN_LENGTH,
  IDLE_LOOKUP,
  lookupEan,
  visibleSuggestions,
  type EanSuggestion,
  type LookupEanResult,
} from "./ean-api";
export { restoreCatalog, type RestoreResult } from "./catalog-restore";
