import { deflateSync } from "node:zlib";
import { afterEach, describe, expect, it, vi } from "vitest";
import { errorText, failureText, invoke } from "./invoke";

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

  it("fetches a long result from the addresses of its parts", async () => {
    const sales = [
      { id: 7, items: [{ item_name: "Piña en almíbar «Doña» 1 kg", quantity: 2 }] },
      { id: 8, items: [] },
    ];
    // Each part a list of its own, the day's in order.
    const fetched = vi.fn<(address: string) => Promise<Response>>(
      async (address) =>
        new Response(deflateSync(JSON.stringify([sales[Number(address.slice(-1))]]))),
    );
    vi.stubGlobal("fetch", fetched);
    bridge(async () => ({ $answer: ["/answer/3/0", "/answer/3/1"] }));
    await expect(invoke("get_today_sales")).resolves.toEqual(sales);
    expect(fetched.mock.calls).toEqual([["/answer/3/0"], ["/answer/3/1"]]);
    // An answer already taken (or never held) fails like any call.
    fetched.mockImplementation(async () => new Response("", { status: 404 }));
    await expect(invoke("get_today_sales")).rejects.toBe("respuesta no válida del programa");
    // A record is never taken for one: it has its own keys.
    const store = { $answer: ["/answer/4/0"], name: "La Esquina" };
    bridge(async () => store);
    await expect(invoke("get_store")).resolves.toBe(store);
    vi.unstubAllGlobals();
  });

  it("rejects with a text when there is no window to talk to", async () => {
    delete window.webkit;
    await expect(invoke("get_store")).rejects.toBe("La ventana de Kesto POS no está disponible");
  });
});

describe("the wording of a failure", () => {
  // A failure is shown as its own text, whatever it says.
  it.each([
    ["Command print_sale_ticket not found", "Command print_sale_ticket not found"],
    [new Error("Command sync_now not found"), "Command sync_now not found"],
    ["Query returned no rows", "Query returned no rows"],
    [42, "42"],
  ])("%s reads %s", (failure, text) => {
    expect(errorText(failure)).toBe(text);
  });

  it("prefixes a script's error object, not a command's text", () => {
    expect(failureText(new Error("x is undefined"))).toBe("Error: x is undefined");
    expect(failureText("No hay una caja abierta.")).toBe("No hay una caja abierta.");
  });
});
