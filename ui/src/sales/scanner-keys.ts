// Which key presses are typing: a barcode scanner "types" its code like a
// keyboard, a character per key, then usually Enter.
export type KeyLike = { key: string; ctrlKey: boolean; altKey: boolean; metaKey: boolean };

// A single printable character other than a space, with no Ctrl, Alt or
// Meta: a space or a chord belongs to whatever has the focus.
export function typesCharacter(e: KeyLike): boolean {
  return e.key.length === 1 && e.key !== " " && !e.ctrlKey && !e.altKey && !e.metaKey;
}
