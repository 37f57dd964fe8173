// The barcode suggestions' calls to the back end: the lookup (which the
// quick product dialog makes), and each suggestion's picture and retailer
// logo, which arrive as data addresses (the page loads no picture from
// another host).
import { invoke } from "../shared/invoke";
import type { EanSuggestion, LookupEanResult, RetailerRef } from "../shared/wire.gen";

export type { EanSuggestion, LookupEanResult, RetailerRef };

export const IDLE_LOOKUP: LookupEanResult = { status: "idle" };

// The shortest trimmed code worth asking about.
export const EAN_LOOKUP_MIN_LENGTH = 8;

export const lookupEan = (code: string) => invoke("lookup_ean", { code });
export const fetchSuggestionImage = (url: string) => invoke("fetch_suggestion_image", { url });
export const fetchRetailerLogo = (url: string) => invoke("fetch_retailer_logo", { url });

// The suggestions the panel shows, in the lookup's order: those of a found
// result whose name was not discarded (a discard hides every suggestion of
// that name).
export function visibleSuggestions(
  result: LookupEanResult,
  discarded: ReadonlySet<string>,
): EanSuggestion[] {
  if (result.status !== "found") return [];
  return result.items.filter((s) => !discarded.has(s.nombre));
}
