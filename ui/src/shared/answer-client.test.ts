// Long answers come in parts, each fetched and inflated by a worker and
// parsed on the page as it comes in, the parts' lists then joined; where the
// workers cannot be had or fail, they are read on the page's thread. Either
// way the caller gets the same value.
import { ReadableStream } from "node:stream/web";
import { deflateSync } from "node:zlib";
import { afterEach, describe, expect, it, vi } from "vitest";

const day = Array.from({ length: 2345 }, (_, i) => ({
  id: i,
  items: [{ item_name: `Línea ${i}` }],
}));

const bytesOf = (value: unknown) => new TextEncoder().encode(JSON.stringify(value));

// The day cut as the window cuts a long list: in consecutive lists.
function partsOf(list: unknown[], count: number): Uint8Array[] {
  const step = Math.ceil(list.length / count);
  return Array.from({ length: count }, (_, i) => bytesOf(list.slice(i * step, (i + 1) * step)));
}

// A worker as the page's engine runs it, reduced to its messages: it
// answers each request with what the real one would post.
type Request = { id: number; part: number; address: string };
class FakeWorker {
  static made: FakeWorker[] = [];
  static reply: (request: Request, w: FakeWorker) => void = () => {};
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  terminated = false;
  requests: Request[] = [];
  constructor() {
    FakeWorker.made.push(this);
  }
  postMessage(request: Request) {
    this.requests.push(request);
    setTimeout(() => FakeWorker.reply(request, this));
  }
  send(data: unknown) {
    this.onmessage?.({ data } as MessageEvent);
  }
  terminate() {
    this.terminated = true;
  }
}

function fakeWorker(reply: (request: Request, w: FakeWorker) => void) {
  FakeWorker.made = [];
  FakeWorker.reply = reply;
  vi.stubGlobal("Worker", FakeWorker);
  return FakeWorker.made;
}

async function client() {
  vi.resetModules();
  return import("./answer-client");
}

afterEach(() => vi.unstubAllGlobals());

describe("a long answer", () => {
  it("is parsed on the page from the workers' parts and joined in order", async () => {
    const three = partsOf(day, 3);
    // The last part's worker answers first, the first part's last.
    const workers = fakeWorker(({ id, part, address }, w) => {
      const bytes = address.endsWith("/1/0") ? bytesOf(day) : three[part]!;
      setTimeout(() => w.send({ id, part, bytes }), (3 - part) * 5);
    });
    const { fetchAnswer } = await client();
    await expect(fetchAnswer(["/answer/1/0"])).resolves.toEqual(day);
    expect(workers).toHaveLength(1);
    await expect(fetchAnswer(["/answer/2/0", "/answer/2/1", "/answer/2/2"])).resolves.toEqual(day);
    // A worker for each part, kept for the page's life; each asked with its
    // part's whole address.
    expect(workers).toHaveLength(3);
    expect(workers.map((w) => w.requests.map((r) => r.address))).toEqual([
      [new URL("/answer/1/0", location.href).href, new URL("/answer/2/0", location.href).href],
      [new URL("/answer/2/1", location.href).href],
      [new URL("/answer/2/2", location.href).href],
    ]);
  });

  it("passes on the worker's failure as its text, and text that does not parse as a clear one", async () => {
    fakeWorker(({ id, part, address }, w) =>
      w.send(
        address.includes("/1/")
          ? { id, part, bytes: bytesOf({ total: 5 }) }
          : address.endsWith("/2/1")
            ? { id, part, error: "sin respuesta" }
            : address.includes("/3/")
              ? { id, part, bytes: new TextEncoder().encode('[{"id":1},') }
              : { id, part, bytes: bytesOf(part === 0 ? [1] : { total: 5 }) },
      ),
    );
    const { fetchAnswer } = await client();
    await expect(fetchAnswer(["/answer/1/0"])).resolves.toEqual({ total: 5 });
    // One part that fails fails the whole.
    await expect(fetchAnswer(["/answer/2/0", "/answer/2/1"])).rejects.toThrow("sin respuesta");
    await expect(fetchAnswer(["/answer/3/0"])).rejects.toThrow("respuesta no válida del programa");
    // Parts that are not all lists do not join.
    await expect(fetchAnswer(["/answer/4/0", "/answer/4/1"])).rejects.toThrow(
      "respuesta no válida del programa",
    );
  });

  it("is read on the page's thread when a worker fails, then and after", async () => {
    const workers = fakeWorker(({ part }, w) => {
      if (part === 1) w.onerror?.(new Event("error"));
    });
    const two = partsOf(day, 2);
    const fetched = vi.fn(
      async (address: string) => new Response(deflateSync(two[Number(address.slice(-1))]!)),
    );
    vi.stubGlobal("fetch", fetched);
    const { fetchAnswer } = await client();
    await expect(fetchAnswer(["/answer/1/0", "/answer/1/1"])).resolves.toEqual(day);
    await expect(fetchAnswer(["/answer/2/0", "/answer/2/1"])).resolves.toEqual(day);
    expect(workers).toHaveLength(2);
    expect(workers.every((w) => w.terminated)).toBe(true);
    expect(fetched).toHaveBeenCalledTimes(4);
    // Bytes that do not inflate are a clear failure, not a crash.
    fetched.mockImplementation(async () => new Response("no es zlib"));
    await expect(fetchAnswer(["/answer/3/0"])).rejects.toThrow("respuesta no válida del programa");
  });
});

describe("a worker that fails after others answered", () => {
  it("leaves only the parts not yet in to the page's thread", async () => {
    const two = partsOf(day, 2);
    fakeWorker(({ id, part }, w) => {
      if (part === 0) w.send({ id, part, bytes: two[0]! });
      else setTimeout(() => w.onerror?.(new Event("error")), 5);
    });
    const fetched = vi.fn<(address: string) => Promise<Response>>(
      async () => new Response(deflateSync(two[1]!)),
    );
    vi.stubGlobal("fetch", fetched);
    const { fetchAnswer } = await client();
    await expect(fetchAnswer(["/answer/1/0", "/answer/1/1"])).resolves.toEqual(day);
    expect(fetched.mock.calls).toEqual([[new URL("/answer/1/1", location.href).href]]);
  });
});

describe("reading a long answer", () => {
  afterEach(() => vi.unstubAllGlobals());

  // The response as the window's scheme gives it: 8 KiB at a time. (The
  // test's document has no streams of its own; Node's stand in.)
  const inPieces = (bytes: Uint8Array) =>
    new Response(
      new ReadableStream<Uint8Array>({
        start(controller) {
          for (let at = 0; at < bytes.length; at += 8192)
            controller.enqueue(bytes.slice(at, at + 8192));
          controller.close();
        },
      }) as unknown as BodyInit,
    );

  it("inflates a response of many pieces, and fails clearly on a damaged one", async () => {
    // Varied enough that its deflated text is some fifty pieces.
    const big = Array.from({ length: 60_000 }, (_, i) => ({
      id: i,
      item_name: `Línea ${(i * 7919) % 100_003}`,
      total: (i * 37) % 1_000,
    }));
    const deflated = new Uint8Array(deflateSync(JSON.stringify(big)));
    expect(deflated.length).toBeGreaterThan(50 * 8192);
    // Read on the page's thread: the test's document has no workers.
    const { fetchAnswer } = await client();
    vi.stubGlobal("fetch", async () => inPieces(deflated));
    await expect(fetchAnswer(["/answer/1"])).resolves.toEqual(big);
    const damaged = deflated.slice();
    damaged.fill(0xff, 200_000, 200_100);
    vi.stubGlobal("fetch", async () => inPieces(damaged));
    await expect(fetchAnswer(["/answer/2"])).rejects.toThrow("respuesta no válida del programa");
  });
});
