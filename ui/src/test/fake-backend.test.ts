import { describe, expect, it } from "vitest";
import { invoke } from "../shared/invoke";
import { backend } from "./fake-backend";

// The suites trust the stand-in to answer as the real bridge does.
describe("the fake back end", () => {
  it("answers an unknown command as the command table does", async () => {
    await expect(invoke("get_store")).rejects.toBe("Command get_store not found");
  });

  it.each([
    [
      "a thrown text",
      () => {
        throw "database is locked";
      },
    ],
    [
      "a thrown error",
      () => {
        throw new Error("database is locked");
      },
    ],
    ["a rejected promise", () => Promise.reject("database is locked")],
  ])("turns %s into the bare text", async (_what, failing) => {
    backend.on("get_store", failing);
    await expect(invoke("get_store")).rejects.toBe("database is locked");
  });

  it("notes each call and hands over copies, as the wire does", async () => {
    const stored = { name: "La Esquina" };
    backend.on("get_store", () => stored).on("save_store", () => undefined);
    const args = { store: { name: "x", address: "", phone: "", owner_name: "" } };
    const answer = await invoke("get_store");
    await expect(invoke("save_store", args)).resolves.toBeNull();
    args.store.name = "changed later";
    expect(answer).toEqual(stored);
    expect(answer).not.toBe(stored);
    expect(backend.calls).toEqual([
      ["get_store", {}],
      ["save_store", { store: { name: "x", address: "", phone: "", owner_name: "" } }],
    ]);
    expect(backend.argsOf("save_store")).toEqual([
      { store: { name: "x", address: "", phone: "", owner_name: "" } },
    ]);
  });
});
