// Reading an amount or a quantity typed in a number field. A number field
// passes on any text the browser's number grammar allows, "1e400" included,
// which JavaScript reads as infinity: such a figure must be refused in words,
// never sent (the wire would carry it as null) nor stored.

export type TypedAmount =
  | { kind: "empty" }
  | { kind: "not-a-number" }
  | { kind: "out-of-range" }
  | { kind: "number"; value: number };

export function readAmount(text: string): TypedAmount {
  const t = text.trim();
  if (t === "") return { kind: "empty" };
  const value = Number.parseFloat(t);
  if (Number.isNaN(value)) return { kind: "not-a-number" };
  if (!Number.isFinite(value)) return { kind: "out-of-range" };
  return { kind: "number", value };
}

// The amount, or 0 for a field left empty or holding no number (the screens'
// rule for optional amounts); null when it is out of range.
export function amountOrZero(text: string): number | null {
  const a = readAmount(text);
  if (a.kind === "out-of-range") return null;
  return a.kind === "number" ? a.value : 0;
}
