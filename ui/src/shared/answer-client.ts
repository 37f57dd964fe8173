// The page's side of the answer worker: one worker for the page's life,
// started at the first long answer. Where it cannot start (a test's
// environment, a window that refuses it), the answer is read on the page's
// own thread as before: slower to draw beside, the same value.
import type { AnswerMessage, AnswerRequest } from "./answer-read";
import { parseAnswer } from "./answer-parse";

// The reading on the page's own thread, loaded only when it is needed: the
// worker has its own copy, and the start-up script need not carry it.
async function readAnswer(address: string): Promise<unknown> {
  const { readAnswer: read } = await import("./answer-read");
  return read(address);
}

type Waiting = {
  address: string;
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
};

let worker: Worker | null | undefined;
let lastId = 0;
const waiting = new Map<number, Waiting>();

function onMessage(event: MessageEvent<AnswerMessage>) {
  const message = event.data;
  const call = waiting.get(message.id);
  if (!call) return;
  waiting.delete(message.id);
  if ("error" in message) call.reject(new Error(message.error));
  else parseAnswer(message.bytes).then(call.resolve, call.reject);
}

// A worker that fails (its script did not load) is given up: what it was
// reading is read here instead, and so is everything after.
function onWorkerError() {
  worker?.terminate();
  worker = null;
  const calls = [...waiting.values()];
  waiting.clear();
  for (const call of calls) readAnswer(call.address).then(call.resolve, call.reject);
}

// Started ahead by a view whose first read is long (the day's sales), so
// that the worker's own start overlaps the command's work.
export function startAnswerWorker() {
  answerWorker();
}

// Started and warmed at a quiet moment after the start, ahead of any long
// answer: the worker's script loaded and its reading compiled, off the
// page's thread, so that the first busy day is read by a ready engine.
export function warmAnswerWorker() {
  const request: AnswerRequest = { warm: true };
  answerWorker()?.postMessage(request);
}

function answerWorker(): Worker | null {
  if (worker !== undefined) return worker;
  worker = null;
  if (typeof Worker === "undefined") return worker;
  try {
    worker = new Worker(new URL("./answer-worker.ts", import.meta.url), { type: "module" });
    worker.onmessage = onMessage;
    worker.onerror = onWorkerError;
  } catch {
    worker = null;
  }
  return worker;
}

export function fetchAnswer(address: string): Promise<unknown> {
  const w = answerWorker();
  if (!w) return readAnswer(address);
  // The worker's own address is under /assets/: the answer's is made whole
  // against the page's.
  const absolute = new URL(address, location.href).href;
  return new Promise((resolve, reject) => {
    const id = ++lastId;
    waiting.set(id, { address: absolute, resolve, reject });
    const request: AnswerRequest = { id, address: absolute };
    w.postMessage(request);
  });
}
