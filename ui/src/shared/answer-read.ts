// Reading a long answer from the address the window gave for it: the JSON
// text, deflated (zlib's format: a tenth of the pieces to carry between the
// window's processes), fetched, inflated and decoded. Done in the answer
// worker (answer-worker.ts) so that the page keeps drawing meanwhile, or
// here on the page's own thread where no worker can be had. The text is
// parsed on the page's thread either way (answer-client.ts).
import { unzlibSync, zlibSync } from "fflate";

export type AnswerRequest = { id: number; address: string } | { warm: true };
export type AnswerMessage = { id: number; text: string } | { id: number; error: string };

const UNREADABLE = "respuesta no válida del programa";

// The answer's JSON text. An answer that cannot be had (already taken, the
// window gone) or inflated is one failure for the person, whatever the
// engine's own words.
export async function readAnswerText(address: string): Promise<string> {
  try {
    const response = await fetch(address);
    if (!response.ok) throw new Error(response.statusText);
    return await inflateText(new Uint8Array(await response.arrayBuffer()));
  } catch {
    throw new Error(UNREADABLE);
  }
}

export function parseAnswer(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(UNREADABLE);
  }
}

export async function readAnswer(address: string): Promise<unknown> {
  return parseAnswer(await readAnswerText(address));
}

// Whole, then inflated in one go by the engine's own zlib: a busy day's
// 0.5 MB to 5 MB of text in 85 to 95 ms in the worker, where fflate's
// inflating took 110 to 200 ms even warmed (and the same stream fed the
// response's 8 KiB pieces one by one took twice as long again). fflate
// stays for an engine without DecompressionStream.
async function inflateText(deflated: Uint8Array<ArrayBuffer>): Promise<string> {
  if (typeof DecompressionStream !== "function")
    return new TextDecoder().decode(unzlibSync(deflated));
  const stream = new DecompressionStream("deflate");
  const writer = stream.writable.getWriter();
  // Bytes that do not inflate fail the reading below; these two would only
  // repeat it.
  writer.write(deflated).catch(() => undefined);
  writer.close().catch(() => undefined);
  return new TextDecoder().decode(await new Response(stream.readable).arrayBuffer());
}

// A small answer of the day's shape, deflated, inflated and parsed once
// here: the first long answer then finds the worker's script loaded and
// its reading compiled instead of doing both while the person waits.
export async function warmAnswerReading() {
  const sale = {
    id: 1,
    total: 10.5,
    status: "completed",
    items: [{ item_name: "Línea", quantity: 1 }],
  };
  const text = JSON.stringify(Array.from({ length: 64 }, (_, id) => ({ ...sale, id })));
  JSON.parse(await inflateText(zlibSync(new TextEncoder().encode(text))));
}
