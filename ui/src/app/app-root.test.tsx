import * as React from "react";
import { describe, expect, it, vi } from "vitest";
import { act, createEvent, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { AppErrorBoundary } from "../shared/frame/app-error-boundary";
import { ConfirmProvider } from "../shared/confirm";
import { AppRoot } from "./app-root";
import { startFirstReads, type EarlyRead, type FirstReads } from "./first-reads";
import type { Store } from "../shop/shop-api";
import { sessionStore } from "../users/session";
import { OWNER } from "../users/test-users";

import type { CommandName } from "../shared/invoke";
import { backend } from "../test/fake-backend";

// One answer (or failure) per command.
type Reply = { value: unknown } | { error: string } | { later: Promise<unknown> };

function reply(cmd: CommandName, answer: Reply) {
  backend.on(cmd, () => {
    if ("later" in answer) return answer.later;
    if ("error" in answer) throw answer.error;
    return answer.value;
  });
}

const SHOP = { id: 1, name: "Abarrotes Lupita", address: "", phone: "", owner_name: "" };

function mount(firstReads?: FirstReads) {
  return render(
    <AppErrorBoundary>
      <ConfirmProvider>
        <AppRoot firstReads={firstReads} />
      </ConfirmProvider>
    </AppErrorBoundary>,
  );
}

describe("the start-up gate", () => {
  it.each<[string, Reply]>([
    ["no profile", { value: null }],
    ["a failed read", { error: "no such table: store" }],
  ])("shows the shop setup after %s, even with user control on", async (_case, store) => {
    reply("get_store", store);
    reply("get_settings", { value: { security_enabled: true } });
    mount();
    expect(await screen.findByText("Bienvenido a Kesto POS")).toBeInTheDocument();
  });

  it("opens the main layout on the point of sale with the shop's name", async () => {
    reply("get_store", { value: SHOP });
    reply("get_settings", { error: "database is locked" });
    reply("plugin:app|version", { value: "1.1.0" });
    reply("get_open_session", { value: null });
    mount();
    expect(await screen.findByTestId("store-name")).toHaveTextContent("Abarrotes Lupita");
    expect(screen.getByTestId("current-view")).toHaveAttribute("data-view", "pos");
    await waitFor(() => expect(screen.getByTestId("app-version")).toHaveTextContent("v1.1.0"));
    expect(await screen.findByText("Sin caja")).toBeInTheDocument();
    expect(backend.commands()).toContain("get_open_session");
  });

  it("offers to open the register when the read fails", async () => {
    reply("get_store", { value: SHOP });
    reply("get_settings", { value: {} });
    reply("get_open_session", { error: "database is locked" });
    mount();
    expect(await screen.findByText("Sin caja")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Abrir caja" })).toBeEnabled();
  });

  it("shows an open register with its cashier", async () => {
    reply("get_store", { value: SHOP });
    reply("get_settings", { value: {} });
    reply("get_open_session", {
      value: { id: 4, cashier_name: "Rosa", status: "open", opened_at: "2025-01-01 08:00:00" },
    });
    mount();
    expect(await screen.findByText("Caja abierta · Rosa")).toBeInTheDocument();
    for (const label of ["Entrada", "Retiro", "Corte"]) {
      expect(screen.getByRole("button", { name: label })).toBeInTheDocument();
    }
  });
});

describe("the reads begun by the entry script", () => {
  const OPEN = { id: 4, cashier_name: "Rosa", status: "open", opened_at: "2025-01-01 08:00:00" };
  const asked = (cmd: string) => backend.argsOf(cmd).length;

  it.each([
    ["an open register", OPEN, "Caja abierta · Rosa", false],
    ["no open register", null, "Sin caja", true],
  ])(
    "with every answer in, the first render is the layout with %s, asked once",
    async (_case, session, shown, dialog) => {
      reply("get_store", { value: SHOP });
      reply("get_settings", { value: {} });
      reply("get_open_session", { value: session });
      const reads = startFirstReads();
      await reads.settle(1000);
      mount(reads);
      // Synchronously after mounting: no splash, no read awaited.
      expect(screen.getByTestId("store-name")).toHaveTextContent("Abarrotes Lupita");
      expect(screen.getByText(shown)).toBeInTheDocument();
      expect(!!screen.queryByTestId("open-cash-dialog")).toBe(dialog);
      for (const cmd of ["get_store", "get_settings", "get_open_session"]) {
        expect(asked(cmd)).toBe(1);
      }
    },
  );

  it("waits for reads still out instead of asking again", async () => {
    let answer: (store: unknown) => void = () => undefined;
    reply("get_store", { later: new Promise((resolve) => (answer = resolve)) });
    reply("get_settings", { value: {} });
    reply("get_open_session", { value: OPEN });
    const reads = startFirstReads();
    await reads.settle(10);
    mount(reads);
    expect(screen.getByText("Cargando...")).toBeInTheDocument();
    answer(SHOP);
    expect(await screen.findByTestId("store-name")).toHaveTextContent("Abarrotes Lupita");
    expect(await screen.findByText("Caja abierta · Rosa")).toBeInTheDocument();
    expect(asked("get_store")).toBe(1);
    expect(asked("get_open_session")).toBe(1);
  });

  it("takes answers that come back between the first render and its effect", async () => {
    reply("get_open_session", { value: OPEN });
    // The store and settings reads are still out while the gate renders and
    // in once the tree is committed: a sibling's layout effect, which runs
    // before any ordinary effect, brings them in.
    let back = false;
    function comeBackAfterRender<T>(value: T): EarlyRead<T> {
      return {
        promise: Promise.resolve(value),
        get settled() {
          return back ? { ok: true as const, value } : undefined;
        },
      };
    }
    function BackNow() {
      React.useLayoutEffect(() => {
        back = true;
      }, []);
      return null;
    }
    const session = startFirstReads().takeOpenSession();
    const reads: FirstReads = {
      store: comeBackAfterRender<Store | null>(SHOP),
      settings: comeBackAfterRender<unknown>({}),
      takeOpenSession: () => session,
      settle: async () => undefined,
    };
    render(
      <>
        <AppRoot firstReads={reads} />
        <BackNow />
      </>,
    );
    expect(await screen.findByTestId("store-name")).toHaveTextContent("Abarrotes Lupita");
  });

  it("reads the register anew for a layout shown after the lock", async () => {
    reply("get_store", { value: SHOP });
    reply("get_settings", { value: { security_enabled: true } });
    reply("get_open_session", { value: null });
    const reads = startFirstReads();
    await reads.settle(1000);
    mount(reads);
    // Meanwhile the register was opened (at another terminal, or before a restart).
    reply("get_open_session", { value: OPEN });
    act(() => sessionStore.setUser(OWNER));
    expect(await screen.findByText("Caja abierta · Rosa")).toBeInTheDocument();
    expect(asked("get_open_session")).toBe(2);
    act(() => sessionStore.setUser(null));
  });
});

describe("the frame's keys", () => {
  // Whether the frame takes a key for itself (suppresses its default).
  function taken(key: string, ctrl = false) {
    const event = createEvent.keyDown(window, { key, ctrlKey: ctrl });
    fireEvent(window, event);
    return event.defaultPrevented;
  }

  async function openLayout(session: unknown) {
    reply("get_store", { value: SHOP });
    reply("get_settings", { value: {} });
    reply("get_open_session", { value: session });
    mount();
    await screen.findByTestId("store-name");
    await screen.findByText(session ? /Caja abierta/ : "Sin caja");
  }

  const SESSION = { id: 4, cashier_name: null, status: "open", opened_at: "2025-01-01 08:00:00" };

  it("leaves F5, F6 and F8 alone on the point of sale", async () => {
    await openLayout(SESSION);
    expect(["F5", "F6", "F8"].map((k) => taken(k))).toEqual([false, false, false]);
  });

  it("takes F5, F6 and F8 on another view while a register is open", async () => {
    await openLayout(SESSION);
    expect(taken("6", true)).toBe(true);
    await waitFor(() =>
      expect(screen.getByTestId("current-view")).toHaveAttribute("data-view", "customers"),
    );
    expect(taken("F5")).toBe(true);
  });

  it("leaves them alone without an open register", async () => {
    await openLayout(null);
    taken("6", true);
    await waitFor(() =>
      expect(screen.getByTestId("current-view")).toHaveAttribute("data-view", "customers"),
    );
    expect(["F5", "F6", "F8"].map((k) => taken(k))).toEqual([false, false, false]);
  });

  it.each([
    ["Ctrl+8", "8", { ctrlKey: true }],
    ["Ctrl+Shift+2", "2", { ctrlKey: true, shiftKey: true }],
    ["Ctrl+Alt+2", "2", { ctrlKey: true, altKey: true }],
    ["a plain 2", "2", {}],
  ])("ignores %s", async (_name, key, mods) => {
    await openLayout(null);
    const event = createEvent.keyDown(window, { key, ...mods });
    fireEvent(window, event);
    expect(event.defaultPrevented).toBe(false);
    expect(screen.getByTestId("current-view")).toHaveAttribute("data-view", "pos");
  });
});

describe("Reportes", () => {
  it("asks for the day's sales before its view is shown, and shows that one read", async () => {
    reply("get_store", { value: SHOP });
    reply("get_settings", { value: {} });
    reply("get_open_session", { value: null });
    const shownWhenAsked: (string | undefined)[] = [];
    backend.on("get_today_sales", () => {
      shownWhenAsked.push(screen.getByTestId("current-view").dataset.view);
      return [];
    });
    mount();
    await screen.findByText("Sin caja");
    fireEvent.keyDown(window, { key: "5", ctrlKey: true });
    expect(await screen.findByText("No hay ventas hoy")).toBeInTheDocument();
    expect(shownWhenAsked).toEqual(["pos"]);
  });
});

describe("AppErrorBoundary", () => {
  it("shows the error screen after a rendering failure and starts again on Continuar", async () => {
    const user = userEvent.setup();
    let fail = true;
    function Fragile() {
      if (fail) throw new Error("boom");
      return <p>de vuelta</p>;
    }
    const quiet = vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(
      <AppErrorBoundary>
        <Fragile />
      </AppErrorBoundary>,
    );
    expect(screen.getByText("Algo salio mal")).toBeInTheDocument();
    expect(
      screen.getByText(
        "Ocurrio un error inesperado. Puedes intentar continuar; si el problema persiste, reinicia la aplicacion.",
      ),
    ).toBeInTheDocument();
    expect(quiet.mock.calls.some((args) => args[0] === "Unhandled error in Kesto POS:")).toBe(true);
    fail = false;
    await user.click(screen.getByRole("button", { name: "Continuar" }));
    expect(screen.getByText("de vuelta")).toBeInTheDocument();
    quiet.mockRestore();
  });
});
