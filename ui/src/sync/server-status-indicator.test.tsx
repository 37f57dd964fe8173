import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import type { ServerStatus } from "../shared/wire.gen";
import { backend } from "../test/fake-backend";
import { ServerStatusIndicator } from "./server-status-indicator";

// Radix's popover measures itself; jsdom has no ResizeObserver.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

const GOOD: ServerStatus = {
  ok: true,
  host: "api.kesto.mx",
  url: "https://api.kesto.mx/api/health",
  latency_ms: 84,
  detail: "",
  technical: "",
  dev: false,
};
const BAD: ServerStatus = {
  ...GOOD,
  ok: false,
  latency_ms: 3001,
  detail: "El servidor no aceptó la conexión o no contestó a tiempo",
  technical: "Failed to connect to api.kesto.mx port 443: Connection refused",
};

// What the next checks answer; a function may also throw (a rejected call).
let answer: () => unknown;

beforeEach(() => {
  vi.useFakeTimers();
  answer = () => GOOD;
  backend.on("server_status", () => answer());
});
afterEach(() => {
  vi.useRealTimers();
});

const checks = () => backend.argsOf("server_status").length;
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const pill = () => screen.getByTestId("server-status");

async function mount() {
  const view = render(<ServerStatusIndicator />);
  await settle();
  return view;
}

// The details open and close by clicks on the pill, as a person would.
async function toggleDetails() {
  fireEvent.click(pill());
  await settle();
}

describe("what the pill shows", () => {
  it("is grey and 'Conectando…' until the first answer, then green", async () => {
    let release: (s: ServerStatus) => void = () => undefined;
    answer = () => new Promise<ServerStatus>((r) => (release = r));
    await mount();
    expect(pill()).toHaveAttribute("data-connection", "connecting");
    expect(pill()).toHaveAccessibleName("Conectando…. Ver el detalle de la conexión");
    expect(pill()).toHaveAttribute(
      "title",
      "Conexión con el servidor de Kesto: clic para ver el detalle",
    );
    expect(screen.getByTestId("server-status-dot")).toHaveClass("animate-pulse");

    await toggleDetails();
    expect(screen.getByTestId("server-status-title")).toHaveTextContent("Comprobando…");
    expect(screen.getByTestId("server-status-note")).toHaveTextContent(
      "Preguntando al servidor de Kesto…",
    );
    const again = screen.getByRole("button", { name: "Comprobando…" });
    expect(again).toBeDisabled();

    await act(async () => release(GOOD));
    expect(pill()).toHaveAttribute("data-connection", "online");
    expect(pill()).toHaveAccessibleName("En línea. Ver el detalle de la conexión");
    expect(screen.getByTestId("server-status-label")).toHaveTextContent("En línea");
    expect(screen.getByTestId("server-status-title")).toHaveTextContent("En línea");
    expect(screen.getByTestId("server-status-host")).toHaveTextContent("api.kesto.mx");
    expect(screen.getByTestId("server-status-host")).toHaveAttribute("title", GOOD.url);
    expect(screen.getByTestId("server-status-latency")).toHaveTextContent("84 ms");
    expect(screen.queryByTestId("server-status-technical")).toBeNull();
    expect(screen.getByRole("button", { name: "Comprobar ahora" })).toBeEnabled();
  });

  it("down: the reason in red, the note, the server and the technical text", async () => {
    answer = () => BAD;
    await mount();
    expect(pill()).toHaveAttribute("data-connection", "down");
    expect(pill()).toHaveAccessibleName("Sin conexión. Ver el detalle de la conexión");
    await toggleDetails();
    const note = screen.getByTestId("server-status-note");
    expect(note).toHaveTextContent(
      "El servidor no aceptó la conexión o no contestó a tiempo. Puedes seguir cobrando; las sugerencias de productos y el respaldo esperan a que vuelva la conexión.",
    );
    expect(screen.getByText(`${BAD.detail}.`)).toHaveClass("text-red-600");
    expect(screen.queryByTestId("server-status-latency")).toBeNull();
    expect(screen.getByTestId("server-status-technical")).toHaveTextContent(BAD.technical);
  });

  it("a rejected check is down with its own reason and the rejection under Error", async () => {
    answer = () => {
      throw "database is locked";
    };
    await mount();
    await toggleDetails();
    expect(pill()).toHaveAttribute("data-connection", "down");
    expect(screen.getByText("No se pudo comprobar la conexión.")).toBeInTheDocument();
    // Never answered before: where the server is, is not known.
    expect(screen.getByTestId("server-status-host")).toHaveTextContent("—");
    expect(screen.getByTestId("server-status-technical")).toHaveTextContent("database is locked");
  });

  it("a rejection after an answer keeps the server's name", async () => {
    await mount();
    answer = () => {
      throw "socket closed";
    };
    await wait(60_000);
    await toggleDetails();
    expect(screen.getByTestId("server-status-host")).toHaveTextContent("api.kesto.mx");
    expect(screen.getByTestId("server-status-technical")).toHaveTextContent("socket closed");
  });

  it("texts from the server are shown as text, never as markup", async () => {
    const markup = '<img src=x onerror="window.hit=1"><b>caído</b>';
    answer = () => ({ ...BAD, host: "<i>h</i>", detail: markup, technical: markup });
    await mount();
    await toggleDetails();
    expect(screen.getByText(`${markup}.`)).toBeInTheDocument();
    expect(screen.getByTestId("server-status-technical").textContent).toBe(markup);
    expect(screen.getByTestId("server-status-host").textContent).toBe("<i>h</i>");
    const details = screen.getByTestId("server-status-details");
    expect(details.querySelector("img, b, i")).toBeNull();
  });

  it("a long technical text is cut after a few lines, whole in its tooltip", async () => {
    const long = "x".repeat(2000);
    answer = () => ({ ...BAD, technical: long });
    await mount();
    await toggleDetails();
    const technical = screen.getByTestId("server-status-technical");
    expect(technical).toHaveClass("line-clamp-6");
    expect(technical).toHaveAttribute("title", long);
  });
});

describe("when it checks", () => {
  it.each([
    { what: "while the server answers, once a minute", reply: GOOD, next: 60_000 },
    { what: "while it does not, every 20 seconds", reply: BAD, next: 20_000 },
  ])("$what", async ({ reply, next }) => {
    answer = () => reply;
    await mount();
    expect(checks()).toBe(1);
    await wait(next - 1);
    expect(checks()).toBe(1);
    await wait(1);
    expect(checks()).toBe(2);
    await wait(next);
    expect(checks()).toBe(3);
  });

  it("a rejected check counts as down: again 20 seconds later", async () => {
    answer = () => {
      throw "boom";
    };
    await mount();
    await wait(20_000);
    expect(checks()).toBe(2);
  });

  it("after the first good answer the pace is a minute again, counted from it", async () => {
    answer = () => BAD;
    await mount();
    await wait(20_000);
    expect(checks()).toBe(2);
    answer = () => GOOD;
    await wait(20_000);
    expect(checks()).toBe(3);
    expect(pill()).toHaveAttribute("data-connection", "online");
    await wait(59_999);
    expect(checks()).toBe(3);
    await wait(1);
    expect(checks()).toBe(4);
  });

  it("going offline shows down at once without a call; coming back checks at once", async () => {
    await mount();
    act(() => void window.dispatchEvent(new Event("offline")));
    expect(checks()).toBe(1);
    expect(pill()).toHaveAttribute("data-connection", "down");
    await toggleDetails();
    expect(screen.getByText("Esta computadora se quedó sin internet.")).toBeInTheDocument();
    expect(screen.getByTestId("server-status-technical")).toHaveTextContent(
      "navigator.onLine = false",
    );
    expect(screen.getByTestId("server-status-host")).toHaveTextContent("api.kesto.mx");
    await act(async () => void window.dispatchEvent(new Event("online")));
    await settle();
    expect(checks()).toBe(2);
    expect(pill()).toHaveAttribute("data-connection", "online");
  });

  it("window focus checks only when the last check began more than 15 seconds ago", async () => {
    await mount();
    await wait(15_000);
    act(() => void window.dispatchEvent(new Event("focus")));
    await settle();
    expect(checks()).toBe(1);
    await wait(1);
    act(() => void window.dispatchEvent(new Event("focus")));
    await settle();
    expect(checks()).toBe(2);
  });

  it("opening the details twice within 5 seconds makes at most one extra check", async () => {
    await mount();
    await toggleDetails(); // open, at once after mount: no check
    expect(checks()).toBe(1);
    await toggleDetails(); // close
    await wait(5_001);
    await toggleDetails(); // open
    expect(checks()).toBe(2);
    await toggleDetails(); // close
    await wait(4_000);
    await toggleDetails(); // open again, within 5 seconds of that check
    expect(checks()).toBe(2);
  });

  it("'Comprobar ahora' checks at once, and is disabled while a check runs", async () => {
    await mount();
    await toggleDetails();
    let release: (s: ServerStatus) => void = () => undefined;
    answer = () => new Promise<ServerStatus>((r) => (release = r));
    fireEvent.click(screen.getByRole("button", { name: "Comprobar ahora" }));
    await settle();
    expect(checks()).toBe(2);
    const busy = screen.getByRole("button", { name: "Comprobando…" });
    expect(busy).toBeDisabled();
    // The title keeps the last state while a new check runs.
    expect(screen.getByTestId("server-status-title")).toHaveTextContent("En línea");
    // A focus or the timer meanwhile is dropped, not queued.
    await wait(60_000);
    expect(checks()).toBe(2);
    await act(async () => release(BAD));
    expect(pill()).toHaveAttribute("data-connection", "down");
    expect(screen.getByRole("button", { name: "Comprobar ahora" })).toBeEnabled();
  });

  it("stops asking once the header is gone", async () => {
    const view = await mount();
    view.unmount();
    await wait(180_000);
    act(() => void window.dispatchEvent(new Event("online")));
    expect(checks()).toBe(1);
  });
});
