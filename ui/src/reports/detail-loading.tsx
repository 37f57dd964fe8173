// What the report's detail dialogs share: reading the record the dialog was
// opened on, where an answer about any other record (the dialog moved on or
// closed meanwhile) is dropped; the lines shown while it is read, missing or
// failed; and printing its ticket again, one print at a time.
import * as React from "react";
import { toast } from "sonner";
import { errorText } from "../shared/invoke";
import { LoadError } from "./report-parts";

export type Detail<T> =
  | { state: "loading" }
  | { state: "missing" }
  | { state: "failed"; error: string }
  | { state: "ready"; value: T };

// `read` answers null for a record that is not there; it must be the same
// function on every render.
export function useDetail<T>(
  id: number | null,
  read: (id: number) => Promise<T | null>,
  failText: string,
) {
  const [loaded, setLoaded] = React.useState<Detail<T>>({ state: "loading" });
  // The record the dialog shows now.
  const shown = React.useRef<number | null>(null);

  const load = React.useCallback(
    async (asked: number) => {
      try {
        const value = await read(asked);
        if (shown.current !== asked) return;
        setLoaded(value ? { state: "ready", value } : { state: "missing" });
      } catch (err) {
        console.error(err);
        if (shown.current !== asked) return;
        toast.error(failText);
        setLoaded({ state: "failed", error: errorText(err) });
      }
    },
    [read, failText],
  );

  React.useEffect(() => {
    shown.current = id;
    setLoaded({ state: "loading" });
    if (id !== null) void load(id);
  }, [id, load]);

  function retry() {
    if (id === null) return;
    setLoaded({ state: "loading" });
    void load(id);
  }

  return {
    loaded,
    value: loaded.state === "ready" ? loaded.value : null,
    shown,
    load,
    retry,
  };
}

export function DetailBody<T>({
  detail,
  failTitle,
  missingText,
  children,
}: {
  detail: { loaded: Detail<T>; retry: () => void };
  failTitle: string;
  missingText?: string;
  children: (value: T) => React.ReactNode;
}) {
  const { loaded } = detail;
  if (loaded.state === "loading")
    return <p className="text-sm text-muted-foreground">Cargando...</p>;
  if (loaded.state === "missing")
    return <p className="text-sm text-muted-foreground">{missingText}</p>;
  if (loaded.state === "failed")
    return <LoadError title={failTitle} detail={loaded.error} onRetry={detail.retry} />;
  return children(loaded.value);
}

// Sends a ticket to the printer again; a second press while one is on its
// way does nothing.
export function usePrintAgain(doneText: string) {
  const [printing, setPrinting] = React.useState(false);
  async function print(send: () => Promise<unknown>) {
    if (printing) return;
    setPrinting(true);
    try {
      await send();
      toast.success(doneText);
    } catch (err) {
      toast.error(`No se pudo imprimir: ${errorText(err)}`);
    } finally {
      setPrinting(false);
    }
  }
  return { printing, print };
}
