// The interface's one copy of the settings record. Screens read it through
// `useSettings` and change it with `update`, which sends the whole record.
//
// The rule that is easy to break: after a failed load the store holds the
// interface's defaults, which are NOT the stored values. An update built on
// them would overwrite all fourteen stored keys with defaults, so `update`
// first re-reads the stored record and refuses when it still cannot.
import { useSyncExternalStore } from "react";
import { invoke } from "../invoke";
import type { AppSettings } from "../wire.gen";

export type { AppSettings };

export const DEFAULT_SETTINGS: Readonly<AppSettings> = Object.freeze({
  security_enabled: false,
  auto_lock_minutes: 0,
  printer_enabled: false,
  printer_name: null,
  printer_width: 58,
  printer_header: null,
  printer_footer: null,
  printer_auto_print: false,
  printer_open_drawer: false,
  printer_copies: 1,
  sync_enabled: false,
  sync_interval_minutes: 15,
  sync_share_catalog: false,
  ean_community_enabled: false,
});

type Listener = () => void;

export type SettingsStore = {
  readonly current: AppSettings;
  readonly loaded: boolean;
  load(): Promise<AppSettings>;
  update(partial: Partial<AppSettings>): Promise<AppSettings>;
  subscribe(listener: Listener): () => void;
};

export function createSettingsStore(call: typeof invoke = invoke): SettingsStore {
  let current: AppSettings = { ...DEFAULT_SETTINGS };
  let loaded = false;
  // True only while `current` mirrors what the back end answered.
  let fromBackEnd = false;
  const listeners = new Set<Listener>();
  const notify = () => listeners.forEach((listener) => listener());

  async function read(): Promise<boolean> {
    try {
      const answer: Partial<AppSettings> | null = await call("get_settings");
      current = { ...DEFAULT_SETTINGS, ...(answer ?? {}) };
      fromBackEnd = true;
      return true;
    } catch {
      current = { ...DEFAULT_SETTINGS };
      fromBackEnd = false;
      return false;
    }
  }

  return {
    get current() {
      return current;
    },
    get loaded() {
      return loaded;
    },
    async load() {
      await read();
      loaded = true;
      notify();
      return current;
    },
    async update(partial) {
      if (!fromBackEnd) {
        const ok = await read();
        if (ok) notify();
        else throw "No se pudieron leer los ajustes guardados; no se cambió nada.";
      }
      const next: AppSettings = { ...current, ...partial };
      await call("update_settings", { settings: next });
      current = next;
      notify();
      return current;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export const settingsStore = createSettingsStore();

export function useSettings(): AppSettings {
  return useSyncExternalStore(settingsStore.subscribe, () => settingsStore.current);
}
