// A print queue's name as CUPS takes it: letters and numbers of any script
// (with their accents), '-', '.' and '_', no space; at most 60 characters
// and 127 bytes. Of those, a name beginning with '-' or made only of points
// is refused too: CUPS creates it, but the print commands read "-E" as an
// option and "." or ".." as a path, so no job reaches it. The back end
// checks it again with the same rules, in the same order.

export const DEFAULT_QUEUE_NAME = "Kesto_Ticket";
export const QUEUE_NAME_MAX_CHARS = 60;
export const QUEUE_NAME_MAX_BYTES = 127;

export const QUEUE_NAME_HINT =
  "Solo letras, números, guiones, puntos y guiones bajos, sin espacios.";
export const QUEUE_NAME_FORM = "No puede empezar con guion ni ser solo puntos.";
export const QUEUE_NAME_TOO_LONG =
  "Demasiado largo: hasta 60 letras (menos si usa otros alfabetos).";

export type QueueNameCheck = "ok" | "characters" | "form" | "length";

// White space as Unicode counts it, at both ends (a pasted no-break space
// too), as the back end trims.
export function trimQueueName(text: string): string {
  return text.replace(/^\p{White_Space}+|\p{White_Space}+$/gu, "");
}

export function checkQueueName(text: string): QueueNameCheck {
  const name = trimQueueName(text);
  if (!/^[\p{L}\p{M}\p{N}._-]+$/u.test(name)) return "characters";
  if (name.startsWith("-") || /^\.+$/.test(name)) return "form";
  const chars = [...name].length;
  const bytes = new TextEncoder().encode(name).length;
  if (chars > QUEUE_NAME_MAX_CHARS || bytes > QUEUE_NAME_MAX_BYTES) return "length";
  return "ok";
}
