import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke } from "./invoke";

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
    await invoke("save_store", { store: { name: "x" } });
    expect(post.mock.calls).toEqual([
      [{ cmd: "get_store", args: {} }],
      [{ cmd: "save_store", args: { store: { name: "x" } } }],
    ]);
  });

  it.each([
    ["null", null],
    ["nothing", undefined],
  ])("resolves with null when the command answers %s", async (_what, answer) => {
    bridge(async () => answer);
    await expect(invoke("update_settings")).resolves.toBeNull();
  });

  it.each([
    ["an error object", new Error("Store ID is required")],
    ["a bare text", "Store ID is required"],
  ])("rejects with the error text when the transport gives %s", async (_what, failure) => {
    bridge(() => Promise.reject(failure));
    await expect(invoke("update_store")).rejects.toBe("Store ID is required");
  });

  it("rejects with a text when there is no window to talk to", async () => {
    delete window.webkit;
    await expect(invoke("get_store")).rejects.toBe("La ventana de Kesto POS no está disponible");
  });
});
