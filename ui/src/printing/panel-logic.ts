// The printer tab's rules that are not drawing: how the copies field is
// read, when there are unsaved texts, and which lines of the sample are the
// shop's footer.
import type { AppSettings } from "../shared/settings/settings-store";

export const MAX_COPIES = 5;

// The copies field as saved: a decimal number taken down to a whole one,
// within 1 to 5 (the settings keep no more). What reads as no number, and
// 0, count as 1.
export function parseCopies(text: string): number {
  const trimmed = text.trim();
  const value = trimmed === "" ? Number.NaN : Number(trimmed.replace(",", "."));
  if (Number.isNaN(value) || value === 0) return 1;
  return Math.min(MAX_COPIES, Math.max(1, Math.floor(value)));
}

export const trimmedOrNull = (text: string): string | null => text.trim() || null;

export type TicketTexts = { header: string; footer: string; copies: string };

export function storedTexts(settings: AppSettings): TicketTexts {
  return {
    header: settings.printer_header ?? "",
    footer: settings.printer_footer ?? "",
    copies: String(settings.printer_copies),
  };
}

export function hasUnsavedChanges(texts: TicketTexts, settings: AppSettings): boolean {
  return (
    texts.header.trim() !== (settings.printer_header ?? "").trim() ||
    texts.footer.trim() !== (settings.printer_footer ?? "").trim() ||
    texts.copies !== String(settings.printer_copies)
  );
}

const THANKS = "Gracias por su compra";

// The sample's lines (trailing white space dropped) and the indexes of its
// footer: the non-blank lines between the last separator (eight or more
// '-') above the thanks line and that line.
export function sampleLines(text: string): { lines: string[]; footer: Set<number> } {
  const lines = text.replace(/\s+$/u, "").split("\n");
  const footer = new Set<number>();
  let thanks = -1;
  for (let i = lines.length - 1; i >= 0; i--)
    if ((lines[i] ?? "").includes(THANKS)) {
      thanks = i;
      break;
    }
  if (thanks < 0) return { lines, footer };
  let separator = -1;
  for (let i = thanks - 1; i >= 0; i--)
    if (/^-{8,}$/.test((lines[i] ?? "").trim())) {
      separator = i;
      break;
    }
  for (let i = separator + 1; i < thanks; i++) if ((lines[i] ?? "").trim() !== "") footer.add(i);
  return { lines, footer };
}
