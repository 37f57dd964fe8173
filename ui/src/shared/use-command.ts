// A command a screen runs on the user's word (a save, a charge, a close): whether
// it is running, the text of its error line, and a second try.
//
// `run` never rejects. A failure becomes `error`, worded by `wording` (the bare
// text by default), and `run` resolves true only when the command went through.
// A run asked for while one is under way is ignored, so two quick Enters never
// send twice. `run` calls the command as given at the latest render, so it sees
// the screen's current values; what should follow a success (closing, telling
// the caller) belongs inside the command, where a failure of it is shown too.
import * as React from "react";
import { errorText } from "./invoke";

export type CommandState<A extends unknown[]> = {
  busy: boolean;
  error: string;
  run(...args: A): Promise<boolean>;
  // The last run again, with the same arguments.
  retry(): Promise<boolean>;
  // The form's own refusal, shown on the same line.
  fail(text: string): void;
  clear(): void;
};

export function useCommand<A extends unknown[]>(
  command: (...args: A) => Promise<unknown>,
  wording: (error: unknown) => string = errorText,
): CommandState<A> {
  const [busy, setBusy] = React.useState(false);
  const [error, setError] = React.useState("");
  const running = React.useRef(false);
  const last = React.useRef<A | null>(null);
  const clear = React.useCallback(() => setError(""), []);

  async function run(...args: A): Promise<boolean> {
    if (running.current) return false;
    running.current = true;
    last.current = args;
    setBusy(true);
    setError("");
    try {
      await command(...args);
      return true;
    } catch (failure) {
      setError(wording(failure));
      return false;
    } finally {
      running.current = false;
      setBusy(false);
    }
  }

  return {
    busy,
    error,
    run,
    retry: () => (last.current ? run(...last.current) : Promise.resolve(false)),
    fail: setError,
    clear,
  };
}
