// The page's side of the answer workers: a few workers for the page's life,
// started ahead of the first long answer, each fetching and inflating one of
// its parts, so that a busy day's parts inflate side by side instead of one
// after another, and each part is parsed here as it comes in while the
// others are still inflating. Where they cannot start (a test's
// environment, a window that refuses them), the parts are read on the
// page's own thread as before: slower to draw beside, the same value.
import type { AnswerMessage, AnswerRequest } from "./answer-read";
import { joinAnswer, parseAnswer } from "./answer-parse";

// As many as the window cuts a long answer into at most.
const WORKERS_MAX = 4;

type Waiting = {
  addresses: readonly string[];
  // Whether each part's bytes came in (from a worker or read here).
  received: boolean[];
  // The parts' values as they are parsed, in the parts' order.
  parts: unknown[];
  left: number;
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
};

// Null once given up (one failed to start or to load its script).
let workers: Worker[] | null = [];
let lastId = 0;
const waiting = new Map<number, Waiting>();

// The first part that fails fails the answer; the others are dropped.
function fail(id: number, error: unknown) {
  const call = waiting.get(id);
  if (!call) return;
  waiting.delete(id);
  call.reject(error);
}

// A part's inflated bytes, whoever read them: parsed, and the answer joined
// once every part is in.
function partIn(id: number, part: number, bytes: Uint8Array) {
  const call = waiting.get(id);
  if (!call) return;
  call.received[part] = true;
  parseAnswer(bytes).then(
    (value) => {
      if (waiting.get(id) !== call) return;
      call.parts[part] = value;
      if (--call.left > 0) return;
      waiting.delete(id);
      try {
        call.resolve(joinAnswer(call.parts));
      } catch (error) {
        call.reject(error);
      }
    },
    (error: unknown) => fail(id, error),
  );
}

// A part read on the page's own thread; its reading is loaded only when it
// is needed: the workers have their own copy, and the start-up script need
// not carry it.
async function readHere(id: number, part: number, address: string) {
  try {
    const { readAnswerBytes } = await import("./answer-read");
    partIn(id, part, await readAnswerBytes(address));
  } catch (error) {
    fail(id, error);
  }
}

function onMessage(event: MessageEvent<AnswerMessage>) {
  const message = event.data;
  if ("error" in message) fail(message.id, new Error(message.error));
  else partIn(message.id, message.part, message.bytes);
}

// Workers that fail (one's script did not load) are given up: the parts
// not yet in are read here instead, and so is everything after.
function giveUp() {
  for (const worker of workers ?? []) worker.terminate();
  workers = null;
  for (const [id, call] of waiting)
    call.addresses.forEach((address, part) => {
      if (!call.received[part]) void readHere(id, part, address);
    });
}

// Up to `count` workers (fewer if they cannot be had); none once given up.
function answerWorkers(count: number): Worker[] {
  if (workers === null || typeof Worker === "undefined") return [];
  try {
    while (workers.length < Math.min(count, WORKERS_MAX)) {
      const worker = new Worker(new URL("./answer-worker.ts", import.meta.url), {
        type: "module",
      });
      worker.onmessage = onMessage;
      worker.onerror = giveUp;
      workers.push(worker);
    }
  } catch {
    giveUp();
    return [];
  }
  return workers;
}

// Started ahead by a view whose first read is long (the day's sales), so
// that the workers' own start overlaps the command's work.
export function startAnswerWorker() {
  answerWorkers(WORKERS_MAX);
}

// Started and warmed at a quiet moment after the start, ahead of any long
// answer: their script loaded and their reading compiled, off the page's
// thread, so that the first busy day is read by ready engines.
export function warmAnswerWorker() {
  const request: AnswerRequest = { warm: true };
  for (const worker of answerWorkers(WORKERS_MAX)) worker.postMessage(request);
}

export function fetchAnswer(addresses: readonly string[]): Promise<unknown> {
  const pool = answerWorkers(addresses.length);
  // The workers' own address is under /assets/: the parts' are made whole
  // against the page's.
  const absolute = addresses.map((address) => new URL(address, location.href).href);
  return new Promise((resolve, reject) => {
    const id = ++lastId;
    waiting.set(id, {
      addresses: absolute,
      received: [],
      parts: [],
      left: absolute.length,
      resolve,
      reject,
    });
    addresses.forEach((address, part) => {
      if (pool.length === 0) {
        void readHere(id, part, address);
        return;
      }
      const request: AnswerRequest = { id, part, address: absolute[part]! };
      pool[part % pool.length]!.postMessage(request);
    });
  });
}
