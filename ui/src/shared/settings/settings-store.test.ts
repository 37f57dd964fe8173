import { describe, expect, it, vi } from "vitest";
import { createSettingsStore, DEFAULT_SETTINGS, type AppSettings } from "./settings-store";

const STORED: AppSettings = {
  ...DEFAULT_SETTINGS,
  printer_enabled: true,
  printer_name: "Caja 1",
  printer_width: 80,
  sync_share_catalog: true,
  ean_community_enabled: true,
};

type Call = { cmd: string; args: Record<string, unknown> | undefined };

// A stand-in for the back end: answers get_settings from `stored` (or fails
// while `failReads` is set) and records every call.
function backEnd(options: { failReads?: number; failUpdate?: string } = {}) {
  let stored: AppSettings = { ...STORED };
  let failReads = options.failReads ?? 0;
  const calls: Call[] = [];
  const call = vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
    calls.push({ cmd, args });
    if (cmd === "get_settings") {
      if (failReads > 0) {
        failReads -= 1;
        throw "database is locked";
      }
      return { ...stored };
    }
    if (cmd === "update_settings") {
      if (options.failUpdate) throw options.failUpdate;
      stored = { ...(args!.settings as AppSettings) };
      return null;
    }
    throw `Command ${cmd} not found`;
  });
  return { call: call as never, calls, stored: () => stored };
}

describe("settingsStore", () => {
  it("starts with the interface defaults, not loaded", () => {
    const store = createSettingsStore(backEnd().call);
    expect(store.current).toEqual(DEFAULT_SETTINGS);
    expect(store.loaded).toBe(false);
  });

  it("loads the stored record and tells every listener", async () => {
    const store = createSettingsStore(backEnd().call);
    const heard = vi.fn();
    store.subscribe(heard);
    await expect(store.load()).resolves.toEqual(STORED);
    expect(store.loaded).toBe(true);
    expect(heard).toHaveBeenCalledTimes(1);
  });

  it("fills keys the answer lacks with the defaults", async () => {
    const store = createSettingsStore((async () => ({ printer_copies: 3 })) as never);
    await store.load();
    expect(store.current).toEqual({ ...DEFAULT_SETTINGS, printer_copies: 3 });
  });

  it("keeps the defaults after a failed load and never rejects", async () => {
    const store = createSettingsStore(backEnd({ failReads: 1 }).call);
    await expect(store.load()).resolves.toEqual(DEFAULT_SETTINGS);
    expect(store.loaded).toBe(true);
    expect(store.current.sync_share_catalog).toBe(false);
  });

  it("sends the whole record on a partial update and keeps the values as sent", async () => {
    const back = backEnd();
    const store = createSettingsStore(back.call);
    await store.load();
    const heard = vi.fn();
    store.subscribe(heard);
    await store.update({ printer_copies: 7 });
    const sent = back.calls.at(-1)!;
    expect(sent.cmd).toBe("update_settings");
    expect(sent.args).toEqual({ settings: { ...STORED, printer_copies: 7 } });
    expect(store.current.printer_copies).toBe(7);
    expect(heard).toHaveBeenCalledTimes(1);
  });

  it("leaves everything as it was when the update fails", async () => {
    const store = createSettingsStore(backEnd({ failUpdate: "disk I/O error" }).call);
    await store.load();
    const heard = vi.fn();
    store.subscribe(heard);
    await expect(store.update({ printer_copies: 2 })).rejects.toBe("disk I/O error");
    expect(store.current).toEqual(STORED);
    expect(heard).not.toHaveBeenCalled();
  });

  it("after a failed load, an update starts from the stored values, not the defaults", async () => {
    const back = backEnd({ failReads: 1 });
    const store = createSettingsStore(back.call);
    await store.load();
    await store.update({ printer_copies: 2 });
    expect(back.stored()).toEqual({ ...STORED, printer_copies: 2 });
    expect(store.current).toEqual({ ...STORED, printer_copies: 2 });
  });

  it("after a failed load, an update that still cannot read writes nothing", async () => {
    const back = backEnd({ failReads: 2 });
    const store = createSettingsStore(back.call);
    await store.load();
    await expect(store.update({ printer_copies: 2 })).rejects.toMatch(/no se cambió nada/);
    expect(back.calls.some((c) => c.cmd === "update_settings")).toBe(false);
    expect(back.stored()).toEqual(STORED);
  });

  it("stops telling a listener once it unsubscribes", async () => {
    const store = createSettingsStore(backEnd().call);
    const heard = vi.fn();
    const stop = store.subscribe(heard);
    stop();
    await store.load();
    expect(heard).not.toHaveBeenCalled();
  });
});
