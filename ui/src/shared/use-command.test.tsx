import { describe, expect, it } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { failureText } from "./invoke";
import { useCommand } from "./use-command";

function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("useCommand", () => {
  it("is busy while the command runs and ignores a second run meanwhile", async () => {
    const sent: number[] = [];
    const answer = deferred();
    const { result } = renderHook(() =>
      useCommand((n: number) => {
        sent.push(n);
        return answer.promise;
      }),
    );
    let first!: Promise<boolean>;
    let second!: Promise<boolean>;
    act(() => {
      first = result.current.run(1);
    });
    expect(result.current.busy).toBe(true);
    act(() => {
      second = result.current.run(2);
    });
    await expect(second).resolves.toBe(false);
    await act(async () => answer.resolve());
    await expect(first).resolves.toBe(true);
    expect(sent).toEqual([1]);
    expect(result.current.busy).toBe(false);
  });

  it.each([
    ["a command's text, as it came", "database is locked", undefined, "database is locked"],
    [
      "an error object, bare",
      new Error("Autorización cancelada"),
      undefined,
      "Autorización cancelada",
    ],
    [
      "an error object, as the script prints it",
      new Error("Autorización cancelada"),
      failureText,
      "Error: Autorización cancelada",
    ],
  ])("shows %s on the error line", async (_what, failure, wording, shown) => {
    const { result } = renderHook(() => useCommand(() => Promise.reject(failure), wording));
    let went!: boolean;
    await act(async () => {
      went = await result.current.run();
    });
    expect(went).toBe(false);
    expect(result.current.error).toBe(shown);
    expect(result.current.busy).toBe(false);
  });

  it("tries the last run again with its arguments, clearing the line first", async () => {
    const sent: string[] = [];
    let fail = true;
    const { result } = renderHook(() =>
      useCommand(async (pin: string) => {
        sent.push(pin);
        if (fail) throw "disco lleno";
      }),
    );
    await act(() => result.current.retry());
    expect(sent).toEqual([]);
    await act(() => result.current.run("1234"));
    expect(result.current.error).toBe("disco lleno");
    fail = false;
    await act(() => result.current.retry());
    expect(sent).toEqual(["1234", "1234"]);
    expect(result.current.error).toBe("");
  });

  it("shows the form's own refusal and clears it", () => {
    const { result } = renderHook(() => useCommand(() => Promise.resolve()));
    act(() => result.current.fail("El nombre es requerido"));
    expect(result.current.error).toBe("El nombre es requerido");
    act(() => result.current.clear());
    expect(result.current.error).toBe("");
  });
});
