// What the other subsystems may use of the server exchange: the barcode
// suggestions beside the quick product dialog, and the catalogue restore
// of the first-run setup and the backup tab.
export { EanSuggestionsPanel } from "./ean-suggestions-panel";
export {
  EAN_LOOKUP_MIN_LENGTH,
  IDLE_LOOKUP,
  lookupEan,
  visibleSuggestions,
  type EanSuggestion,
  type LookupEanResult,
} from "./ean-api";
export { restoreCatalog, restoredNotice, type RestoreResult } from "./catalog-restore";
