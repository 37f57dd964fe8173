// Reading an amount or a quantity typed in a number field.
//
// Rule easy to break: a number field does not hand over every text it shows.
// What its grammar refuses, and figures too large for a number ("1e400"),
// reach the page as an empty value with the field marked as holding bad
// input; read as empty, such an amount would silently count as nothing.
// `NumberInput` keeps that case apart as UNREADABLE, and JavaScript's own
// reading of a text as infinity is kept apart too: the screens refuse both
// in words, and neither is ever sent (the wire would carry infinity as null).

// What a field holding bad input reports in place of its text.
export const UNREADABLE = "\u0000unreadable";

export type TypedAmount =
  | { kind: "empty" }
  | { kind: "unreadable" }
  | { kind: "out-of-range" }
  | { kind: "number"; value: number };

export function readAmount(text: string): TypedAmount {
  if (text === UNREADABLE) return { kind: "unreadable" };
  const t = text.trim();
  if (t === "") return { kind: "empty" };
  const value = Number(t);
  if (Number.isNaN(value)) return { kind: "unreadable" };
  if (!Number.isFinite(value)) return { kind: "out-of-range" };
  return { kind: "number", value };
}

// Whether a typed figure is one the screens must refuse rather than read
// as 0 or ignore.
export function unusable(a: TypedAmount): boolean {
  return a.kind === "unreadable" || a.kind === "out-of-range";
}
