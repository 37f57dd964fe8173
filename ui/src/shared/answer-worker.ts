// An answer worker: fetches and inflates one part of a long answer at a
// time off the page's thread and hands over the inflated bytes, which the
// page joins and parses (see answer-client.ts).
import {
  readAnswerBytes,
  warmAnswerReading,
  type AnswerMessage,
  type AnswerRequest,
} from "./answer-read";

self.onmessage = async (event: MessageEvent<AnswerRequest>) => {
  if ("warm" in event.data) {
    // Nothing waits for it: a failed warm-up leaves the worker as cold as before.
    await warmAnswerReading().catch(() => undefined);
    return;
  }
  const { id, part, address } = event.data;
  let message: AnswerMessage;
  try {
    message = { id, part, bytes: await readAnswerBytes(address) };
  } catch (error) {
    message = { id, part, error: error instanceof Error ? error.message : String(error) };
  }
  // The bytes' buffer moves to the page instead of being copied.
  self.postMessage(message, {
    transfer: "bytes" in message ? [message.bytes.buffer as ArrayBuffer] : [],
  });
};
