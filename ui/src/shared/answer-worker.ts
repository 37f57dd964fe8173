// The answer worker: fetches, inflates and decodes long answers off the
// page's thread and hands over their text (see answer-client.ts).
import {
  readAnswerText,
  warmAnswerReading,
  type AnswerMessage,
  type AnswerRequest,
} from "./answer-read";

const post = (message: AnswerMessage) => self.postMessage(message);

self.onmessage = async (event: MessageEvent<AnswerRequest>) => {
  if ("warm" in event.data) {
    // Nothing waits for it: a failed warm-up leaves the worker as cold as before.
    await warmAnswerReading().catch(() => undefined);
    return;
  }
  const { id, address } = event.data;
  try {
    post({ id, text: await readAnswerText(address) });
  } catch (error) {
    post({ id, error: error instanceof Error ? error.message : String(error) });
  }
};
