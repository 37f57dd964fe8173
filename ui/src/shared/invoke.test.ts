import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke } from "./invoke";
import { PENDING_COMMANDS } from "./pending-commands";
import { COMMAND_NAMES } from "./wire.gen";

function bridge(postMessage: (message: unknown) => Promise<unknown>) {
  const spy = vi.fn(postMessage);
  window.webkit = { messageHandlers: { kesto: { postMessage: spy } } };
  return spy;
}

afterEach(() => {
  delete window.webkit;
});

describe("invoke", () => {
  it("sends the command with its arguments, an empty object when none", async () => {
    const post = bridge(async () => ({ id: 1 }));
    await expect(invoke("get_store")).resolves.toEqual({ id: 1 });
    const store = { name: "x", address: "", phone: "", owner_name: "" };
    await invoke("save_store", { store });
    expect(post.mock.calls).toEqual([
      [{ cmd: "get_store", args: {} }],
      [{ cmd: "save_store", args: { store } }],
    ]);
  });

  it.each([
    ["null", null],
    ["nothing", undefined],
  ])("resolves with null when the command answers %s", async (_what, answer) => {
    bridge(async () => answer);
    await expect(invoke("get_store")).resolves.toBeNull();
  });

  it.each([
    ["an error object", new Error("Store ID is required")],
    ["a bare text", "Store ID is required"],
  ])("rejects with the error text when the transport gives %s", async (_what, failure) => {
    bridge(() => Promise.reject(failure));
    await expect(invoke("get_settings")).rejects.toBe("Store ID is required");
  });

  it("rejects with a text when there is no window to talk to", async () => {
    delete window.webkit;
    await expect(invoke("get_store")).rejects.toBe("La ventana de Kesto POS no está disponible");
  });
});

describe("the commands the page may call", () => {
  // The table's own names come from its declarations (wire.gen.ts), so a
  // call outside them does not compile. The pending ones are the exception
  // the page keeps by hand; each must leave the list once the table has it.
  it("lists as pending only commands the table does not have", () => {
    const table = new Set<string>(COMMAND_NAMES);
    expect(PENDING_COMMANDS.filter((name) => table.has(name))).toEqual([]);
  });
});
