import { describe, expect, it } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { useRead } from "./use-read";

// A read whose answers the test gives out, one per call, in any order.
function answers<T>() {
  const pending: { resolve: (value: T) => void; reject: (error: unknown) => void }[] = [];
  const read = () =>
    new Promise<T>((resolve, reject) => {
      pending.push({ resolve, reject });
    });
  return { read, pending };
}

describe("useRead", () => {
  it("drops an answer that arrives after the inputs changed", async () => {
    const { read, pending } = answers<string>();
    // The page stands for an input the read uses; here it only has to change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    const { result, rerender } = renderHook(({ page }) => useRead(() => read(), [page]), {
      initialProps: { page: 1 },
    });
    expect(result.current).toMatchObject({ data: null, loading: true });
    rerender({ page: 2 });
    await act(async () => pending[1]!.resolve("page 2"));
    await act(async () => pending[0]!.resolve("page 1"));
    expect(result.current).toMatchObject({ data: "page 2", loading: false, error: null });
  });

  it("reads again on reload, keeping the last answer shown meanwhile", async () => {
    const { read, pending } = answers<number[]>();
    const { result } = renderHook(() => useRead(() => read(), [], { initial: [] }));
    expect(result.current.data).toEqual([]);
    await act(async () => pending[0]!.resolve([1]));
    act(() => result.current.reload());
    expect(result.current).toMatchObject({ data: [1], loading: true });
    await act(async () => pending[1]!.resolve([1, 2]));
    expect(pending).toHaveLength(2);
    expect(result.current).toMatchObject({ data: [1, 2], loading: false });
  });

  it("keeps the last answer on a failure and clears the error on the next answer", async () => {
    const { read, pending } = answers<string>();
    const { result } = renderHook(() => useRead(() => read(), []));
    await act(async () => pending[0]!.resolve("first"));
    act(() => result.current.reload());
    await act(async () => pending[1]!.reject("disco lleno"));
    expect(result.current).toMatchObject({ data: "first", loading: false, error: "disco lleno" });
    act(() => result.current.reload());
    expect(result.current).toMatchObject({ loading: true, error: "disco lleno" });
    await act(async () => pending[2]!.resolve("second"));
    expect(result.current).toMatchObject({ data: "second", error: null });
  });

  it("refreshes quietly, and the refresh outranks a read still under way", async () => {
    const { read, pending } = answers<string>();
    const { result } = renderHook(() => useRead(() => read(), []));
    let refreshed!: Promise<void>;
    act(() => {
      refreshed = result.current.refresh();
    });
    await act(async () => pending[1]!.resolve("refreshed"));
    await act(() => refreshed);
    await act(async () => pending[0]!.resolve("first"));
    expect(result.current).toMatchObject({ data: "refreshed", loading: false });
    act(() => {
      refreshed = result.current.refresh();
    });
    expect(result.current.loading).toBe(false);
    await act(async () => pending[2]!.resolve("again"));
    await act(() => refreshed);
    expect(result.current.data).toBe("again");
  });

  it("reads nothing while the read answers null", () => {
    const { result } = renderHook(() => useRead<string>(() => null, []));
    expect(result.current).toMatchObject({ data: null, loading: false });
  });
});
