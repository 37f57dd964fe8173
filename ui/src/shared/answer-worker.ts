// The answer worker: fetches and inflates long answers off the page's
// thread and hands over the inflated bytes, which the page parses (see
// answer-client.ts).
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
  const { id, address } = event.data;
  let message: AnswerMessage;
  try {
    message = { id, bytes: await readAnswerBytes(address) };
  } catch (error) {
    message = { id, error: error instanceof Error ? error.message : String(error) };
  }
  // The bytes' buffer moves to the page instead of being copied.
  self.postMessage(message, {
    transfer: "bytes" in message ? [message.bytes.buffer as ArrayBuffer] : [],
  });
};
