// What the report's detail dialogs share: reading the record the dialog was
// opened on, where an answer about any other record (the dialog moved on or
// closed meanwhile) is dropped; the lines shown while it is read, missing or
// failed; and printing its ticket again, one print at a time.
import * as React from "react";
import { toast } from "sonner";
import { errorText } from "../shared/invoke";
import { useRead } from "../shared/use-read";
import { LoadError } from "./report-parts";

export type Detail<T> =
  | { state: "loading" }
  | { state: "missing" }
  | { state: "failed"; error: string }
  | { state: "ready"; value: T };

// `read` answers null for a record that is not there.
export function useDetail<T>(
  id: number | null,
  read: (id: number) => Promise<T | null>,
  failText: string,
) {
  // Each answer carries the record it is about: one about the record shown
  // before is not this record's, and a reopened record is read afresh (read
  // before painting, so the earlier answer never shows meanwhile).
  const { data, loading, error, reload, refresh } = useRead(
    () => (id === null ? null : read(id).then((value) => ({ id, value }))),
    // `read` is the dialog's fixed reader, written inline by each caller:
    // only the record asked for decides when to read again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [id],
    { failText, layout: true },
  );
  // The record the dialog shows now.
  const shown = React.useRef(id);
  shown.current = id;

  let loaded: Detail<T>;
  if (id === null || loading || (error === null && data?.id !== id)) loaded = { state: "loading" };
  else if (error !== null) loaded = { state: "failed", error };
  else loaded = data?.value ? { state: "ready", value: data.value } : { state: "missing" };

  return {
    loaded,
    value: loaded.state === "ready" ? loaded.value : null,
    shown,
    // Reads the record again, keeping it shown meanwhile.
    refresh,
    retry: reload,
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
