// A long answer's inflated JSON text made a value, on the page's thread
// where the value is wanted (answer-client.ts), whoever inflated it; a part
// at a time as the parts come in, then joined.
//
// Parsed by the engine straight from the bytes (decoding and parsing in one
// native pass): a busy day's 5 MB in some 40 ms of the page's thread. The
// same list handed over by the worker as values (structured clones, in
// slices) took 100 ms of it, and as a string 25 ms more only to cross over.
export const UNREADABLE_ANSWER = "respuesta no válida del programa";

export async function parseAnswer(bytes: Uint8Array): Promise<unknown> {
  try {
    return await new Response(bytes as Uint8Array<ArrayBuffer>).json();
  } catch {
    throw new Error(UNREADABLE_ANSWER);
  }
}

// The answer from its parts' values in order: one part is the answer; the
// parts of a longer one are lists, its elements in order.
export function joinAnswer(parts: readonly unknown[]): unknown {
  if (parts.length === 1) return parts[0];
  if (!parts.every(Array.isArray)) throw new Error(UNREADABLE_ANSWER);
  return ([] as unknown[]).concat(...(parts as unknown[][]));
}
