// What a screen reads when it opens or its inputs change (a list, a record, a
// report): the last answer, whether a read is under way, the text of the last
// failure and a way to read again.
//
// `read` runs whenever one of `deps` changes and on `reload()`; it may answer
// null for "nothing to read now" (a filter half filled in), which ends the
// loading and keeps what is shown. Only the answer to the latest read lands:
// one that arrives after the inputs changed, after a reload or after the
// screen closed is dropped. The last answer stays shown while the next one is
// read and after a failure; `error` is cleared by the next answer, not by the
// next try, so an error line does not blink while it is retried.
import * as React from "react";
import { toast } from "sonner";
import { errorText } from "./invoke";

export type ReadState<T> = {
  data: T;
  loading: boolean;
  // The last failure's text, null while the last read went through.
  error: string | null;
  reload: () => void;
  // Reads again with the inputs of the latest render without showing the
  // loading state (the answer replaces what is shown); resolves once the
  // answer has landed, been dropped or failed.
  refresh: () => Promise<void>;
};

export type ReadOptions = {
  // Shown as a toast when a read fails.
  failText?: string;
  // Sends the read as soon as the change is committed, a frame before the
  // screen is painted, for a list that follows every key. Fixed for the
  // screen's life.
  layout?: boolean;
};

export function useRead<T>(
  read: () => Promise<T> | null,
  deps: React.DependencyList,
  options: ReadOptions & { initial: T },
): ReadState<T>;
export function useRead<T>(
  read: () => Promise<T> | null,
  deps: React.DependencyList,
  options?: ReadOptions,
): ReadState<T | null>;
export function useRead<T>(
  read: () => Promise<T> | null,
  deps: React.DependencyList,
  options: ReadOptions & { initial?: T } = {},
): ReadState<T | null> {
  const { failText, layout = false } = options;
  const [data, setData] = React.useState<T | null>(options.initial ?? null);
  const [loading, setLoading] = React.useState(true);
  const [error, setError] = React.useState<string | null>(null);
  const [reloads, setReloads] = React.useState(0);
  const reload = React.useCallback(() => setReloads((n) => n + 1), []);
  // Every read takes the next number; only the latest one's answer lands.
  // Changed inputs and closing the screen move it on too.
  const latest = React.useRef(0);
  const current = React.useRef(read);
  current.current = read;
  const failTextNow = React.useRef(failText);
  failTextNow.current = failText;

  const land = React.useCallback(async (asked: Promise<T>, ticket: number) => {
    try {
      const answer = await asked;
      if (ticket !== latest.current) return;
      setData(answer);
      setError(null);
      setLoading(false);
    } catch (failure) {
      console.error(failure);
      if (ticket !== latest.current) return;
      setError(errorText(failure));
      setLoading(false);
      if (failTextNow.current) toast.error(failTextNow.current);
    }
  }, []);

  const refresh = React.useCallback(async () => {
    const ticket = ++latest.current;
    const asked = current.current();
    if (asked === null) setLoading(false);
    else await land(asked, ticket);
  }, [land]);

  const useWhen = layout ? React.useLayoutEffect : React.useEffect;
  useWhen(
    () => {
      const ticket = ++latest.current;
      const asked = read();
      if (asked === null) {
        setLoading(false);
        return;
      }
      setLoading(true);
      void land(asked, ticket);
      return () => {
        latest.current += 1;
      };
    },
    // The caller names what the read depends on, as for an effect.
    [...deps, reloads],
  );

  return { data, loading, error, reload, refresh };
}
