// Reading a long answer from the address the window gave for it: the JSON
// text, deflated (zlib's format: a tenth of the pieces to carry between the
// window's processes), fetched, inflated and parsed. Done in the answer
// worker (answer-worker.ts) so that the page keeps drawing meanwhile, or
// here on the page's own thread where no worker can be had.
import { unzlibSync, zlibSync } from "fflate";

// A list longer than this comes from the worker in slices of it, each its
// own message: taking a message in is work on the page's thread (a day of
// 5 000 sales at once held it for a tenth of a second and more), and the
// window draws between two.
export const ANSWER_SLICE = 1000;

export type AnswerRequest = { id: number; address: string } | { warm: true };
export type AnswerMessage =
  | { id: number; value: unknown }
  | { id: number; part: unknown[] }
  | { id: number; done: true }
  | { id: number; error: string };

export async function readAnswer(address: string): Promise<unknown> {
  // Whole, then inflated in one call: the browser's DecompressionStream
  // took 200 ms and more for a busy day's 0.9 MB, in small pieces through
  // its stream machinery; inflated at once it takes a tenth of that. An
  // answer that cannot be had (already taken, the window gone) or read is
  // one failure for the person, whatever the engine's own words.
  let text: string;
  try {
    const response = await fetch(address);
    if (!response.ok) throw new Error(response.statusText);
    text = inflateText(new Uint8Array(await response.arrayBuffer()));
  } catch {
    throw new Error("respuesta no válida del programa");
  }
  return JSON.parse(text);
}

function inflateText(deflated: Uint8Array): string {
  return new TextDecoder().decode(unzlibSync(deflated));
}

// A small answer of the day's shape, deflated, inflated and parsed once
// here: the engine then meets the first long answer with this code already
// compiled instead of compiling it while the person waits.
export function warmAnswerReading() {
  const sale = {
    id: 1,
    total: 10.5,
    status: "completed",
    items: [{ item_name: "Línea", quantity: 1 }],
  };
  const text = JSON.stringify(Array.from({ length: 64 }, (_, id) => ({ ...sale, id })));
  JSON.parse(inflateText(zlibSync(new TextEncoder().encode(text))));
}
