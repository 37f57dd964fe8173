import { getOpenSession, type OpenSessionRead } from "../cash/cash-api";
import { settingsStore } from "../shared/settings/settings-store";
import { getStore, type Store } from "../shop/shop-api";

// What the first screen waits for: the shop profile, the settings and the
// open register. The entry script asks for all three before React mounts
// anything and, when the answers are back within a moment, renders once,
// straight into the screen they call for. Otherwise each screen would ask in
// its effects, after its first render and paint, one round trip and one
// render after another: the splash, then the layout, then the layout again
// with the register's state.
export type EarlyRead<T> = {
  promise: Promise<T>;
  // The answer, once it is in; `ok` false when the read failed.
  settled?: { ok: true; value: T } | { ok: false };
};

export type FirstReads = {
  store: EarlyRead<Store | null>;
  settings: EarlyRead<unknown>;
  // Taken once, by the first layout shown; a later one reads anew, since
  // the register may have changed in between.
  takeOpenSession: () => EarlyRead<OpenSessionRead> | undefined;
  // Resolves when every read is in, or after `ms` milliseconds at most.
  settle: (ms: number) => Promise<void>;
};

function early<T>(promise: Promise<T>): EarlyRead<T> {
  const read: EarlyRead<T> = { promise };
  promise.then(
    (value) => (read.settled = { ok: true, value }),
    () => (read.settled = { ok: false }),
  );
  return read;
}

export function startFirstReads(): FirstReads {
  const store = early(getStore());
  const settings = early(settingsStore.load());
  let openSession: EarlyRead<OpenSessionRead> | undefined = early(getOpenSession());
  const all = Promise.allSettled(
    [store, settings, openSession].map((read) =>
      // A `then` after early()'s own, so `settled` is set when this runs.
      read.promise.then(
        () => undefined,
        () => undefined,
      ),
    ),
  );
  return {
    store,
    settings,
    takeOpenSession() {
      const read = openSession;
      openSession = undefined;
      return read;
    },
    settle: (ms) =>
      Promise.race([all.then(() => undefined), new Promise<void>((r) => setTimeout(r, ms))]),
  };
}
