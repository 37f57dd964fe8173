// The answer worker: reads long answers off the page's thread and hands
// them over (a long list in slices, see answer-read.ts).
import {
  ANSWER_SLICE,
  readAnswer,
  warmAnswerReading,
  type AnswerMessage,
  type AnswerRequest,
} from "./answer-read";

const post = (message: AnswerMessage) => self.postMessage(message);

self.onmessage = async (event: MessageEvent<AnswerRequest>) => {
  if ("warm" in event.data) {
    try {
      warmAnswerReading();
    } catch {
      // Nothing waits for it: a failed warm-up leaves the engine as cold as before.
    }
    return;
  }
  const { id, address } = event.data;
  try {
    const value = await readAnswer(address);
    if (Array.isArray(value) && value.length > ANSWER_SLICE) {
      for (let i = 0; i < value.length; i += ANSWER_SLICE)
        post({ id, part: value.slice(i, i + ANSWER_SLICE) });
      post({ id, done: true });
    } else {
      post({ id, value });
    }
  } catch (error) {
    post({ id, error: error instanceof Error ? error.message : String(error) });
  }
};
