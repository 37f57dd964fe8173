// Reading a long answer from the addresses the window gave for its parts:
// each part's JSON text, deflated (zlib's format: a tenth of the pieces to
// carry between the window's processes), fetched and inflated. Done in the
// answer workers (answer-worker.ts), a part each, so that the parts inflate
// side by side and the page keeps drawing meanwhile; or here on the page's
// own thread where no worker can be had (answer-client.ts). The page parses
// the inflated bytes itself either way (answer-parse.ts).
import { parseAnswer, UNREADABLE_ANSWER } from "./answer-parse";

export type AnswerRequest = { id: number; part: number; address: string } | { warm: true };
// `bytes` is the part's JSON text, inflated; its buffer is handed over, not
// copied.
export type AnswerMessage =
  { id: number; part: number; bytes: Uint8Array } | { id: number; part: number; error: string };

// An answer that cannot be had (already taken, the window gone) or
// inflated is one failure for the person, whatever the engine's own words.
export async function readAnswerBytes(address: string): Promise<Uint8Array> {
  try {
    const response = await fetch(address);
    if (!response.ok) throw new Error(response.statusText);
    return await inflate(new Uint8Array(await response.arrayBuffer()));
  } catch {
    throw new Error(UNREADABLE_ANSWER);
  }
}

// `bytes` through one of the engine's own (de)compression streams, fed
// whole in one write. Its output is taken as the stream gives it (a busy
// day's 5 MB in one or two pieces), not through a Response's arrayBuffer(),
// which copied it again: some 20 ms and 5 MB more on a busy day.
async function through(
  bytes: Uint8Array<ArrayBuffer>,
  stream: TransformStream<BufferSource, Uint8Array>,
): Promise<Uint8Array<ArrayBuffer>> {
  const writer = stream.writable.getWriter();
  // Bytes that do not inflate fail the reading below; these two would only
  // repeat it.
  writer.write(bytes).catch(() => undefined);
  writer.close().catch(() => undefined);
  const reader = stream.readable.getReader();
  const pieces: Uint8Array<ArrayBuffer>[] = [];
  let length = 0;
  for (;;) {
    const { value, done } = await reader.read();
    if (done) break;
    pieces.push(value as Uint8Array<ArrayBuffer>);
    length += value.length;
  }
  if (pieces.length === 1) return pieces[0]!;
  const whole = new Uint8Array(length);
  let at = 0;
  for (const piece of pieces) {
    whole.set(piece, at);
    at += piece.length;
  }
  return whole;
}

// Whole, then inflated in one go by the engine's own zlib: a busy day's
// 0.9 MB (5 MB of text) in 55 to 75 ms in one worker, where a script
// inflater (fflate) took 110 to 200 ms even warmed, and the same stream fed
// the response's 8 KiB pieces one by one took twice as long again.
const inflate = (deflated: Uint8Array<ArrayBuffer>) =>
  through(deflated, new DecompressionStream("deflate"));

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
  const deflated = await through(new TextEncoder().encode(text), new CompressionStream("deflate"));
  await parseAnswer(await inflate(deflated));
}
