// When the header's pill asks the server for its health, and what it keeps of
// the answers. It is the interface's only periodic call, so its pace is the
// one thing to keep right: a check at mount, then one a minute while the
// server answers and one every 20 seconds while it does not (the timer starts
// over whenever that changes), one when the computer comes back online, and
// one on window focus or on opening the details unless a check started
// within the last 15 or 5 seconds. Never two at once: a trigger that comes
// while a check runs is dropped, not queued.
import * as React from "react";
import { errorText } from "../shared/invoke";
import { checkServerStatus, type ServerStatus } from "./sync-api";

export const REGULAR_PERIOD_MS = 60_000;
export const DOWN_PERIOD_MS = 20_000;
export const FOCUS_THRESHOLD_MS = 15_000;
export const POPOVER_THRESHOLD_MS = 5_000;

export const CHECK_FAILED = "No se pudo comprobar la conexión";
export const WENT_OFFLINE = "Esta computadora se quedó sin internet";

export type Connection = "connecting" | "online" | "down";

export const CONNECTION_LABEL: Record<Connection, string> = {
  connecting: "Conectando…",
  online: "En línea",
  down: "Sin conexión",
};

export function connectionOf(status: ServerStatus | null): Connection {
  if (!status) return "connecting";
  return status.ok ? "online" : "down";
}

// A failure the interface words itself (a rejected call, the browser going
// offline): where the server is stays as last known.
export function failedStatus(
  previous: ServerStatus | null,
  detail: string,
  technical: string,
): ServerStatus {
  return {
    ok: false,
    host: previous?.host ?? "",
    url: previous?.url ?? "",
    latency_ms: 0,
    detail,
    technical,
    dev: previous?.dev ?? false,
  };
}

export type ServerStatusView = {
  status: ServerStatus | null;
  checking: boolean;
  finishedAt: Date | null;
  // "Comprobar ahora": always a check, unless one is running.
  checkNow(): void;
  // The details were opened: a check unless one started within 5 seconds.
  detailsOpened(): void;
};

export function useServerStatus(): ServerStatusView {
  const [status, setStatus] = React.useState<ServerStatus | null>(null);
  const [checking, setChecking] = React.useState(false);
  const [finishedAt, setFinishedAt] = React.useState<Date | null>(null);
  const inFlight = React.useRef(false);
  const startedAt = React.useRef(0);
  // The latest status, for a failure that keeps its host and url.
  const last = React.useRef<ServerStatus | null>(null);
  const mounted = React.useRef(true);

  const settle = React.useCallback((next: ServerStatus) => {
    last.current = next;
    setStatus(next);
    setFinishedAt(new Date());
  }, []);

  const check = React.useCallback(async () => {
    if (inFlight.current) return;
    inFlight.current = true;
    startedAt.current = Date.now();
    setChecking(true);
    let next: ServerStatus;
    try {
      next = await checkServerStatus();
    } catch (error) {
      next = failedStatus(last.current, CHECK_FAILED, errorText(error));
    }
    inFlight.current = false;
    if (!mounted.current) return;
    setChecking(false);
    settle(next);
  }, [settle]);

  const sinceStart = () => Date.now() - startedAt.current;

  React.useEffect(() => {
    mounted.current = true;
    void check();
    const online = () => void check();
    const offline = () =>
      settle(failedStatus(last.current, WENT_OFFLINE, "navigator.onLine = false"));
    const focus = () => {
      if (sinceStart() > FOCUS_THRESHOLD_MS) void check();
    };
    window.addEventListener("online", online);
    window.addEventListener("offline", offline);
    window.addEventListener("focus", focus);
    return () => {
      mounted.current = false;
      window.removeEventListener("online", online);
      window.removeEventListener("offline", offline);
      window.removeEventListener("focus", focus);
    };
  }, [check, settle]);

  // The pace follows the last answer; the timer starts over when it changes
  // between none, good and bad.
  const ok = status ? status.ok : null;
  React.useEffect(() => {
    const timer = setInterval(
      () => void check(),
      ok === false ? DOWN_PERIOD_MS : REGULAR_PERIOD_MS,
    );
    return () => clearInterval(timer);
  }, [ok, check]);

  return {
    status,
    checking,
    finishedAt,
    checkNow: () => void check(),
    detailsOpened: () => {
      if (sinceStart() > POPOVER_THRESHOLD_MS) void check();
    },
  };
}
