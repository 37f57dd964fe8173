import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ConfirmProvider } from "../shared/confirm";
import { settingsStore } from "../shared/settings/settings-store";
import { Toaster } from "../shared/toaster";
import type { SyncResult, SyncState } from "../shared/wire.gen";
import { backend } from "../test/fake-backend";
import { BackupPanel } from "./backup-panel";
import { pendingDetail, pendingLabel, restoreToast, syncTime } from "./backup-texts";
import { RestoreCatalogButton } from "./restore-catalog-button";

// Radix's switch measures itself; jsdom has no ResizeObserver.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

const NOTHING_PENDING: SyncState = {
  enabled: false,
  last_run_at: null,
  last_ok_at: null,
  last_error: null,
  pending_sales: 0,
  pending_sessions: 0,
  pending_movements: 0,
  pending_products: 0,
};

let stored: Record<string, unknown>;
let state: SyncState;
let runs: Array<() => unknown>;

beforeEach(async () => {
  stored = {
    sync_enabled: false,
    sync_interval_minutes: 15,
    sync_share_catalog: true,
    ean_community_enabled: true,
  };
  state = { ...NOTHING_PENDING };
  runs = [];
  backend
    .on("get_settings", () => ({ ...stored }))
    .on("update_settings", (a) => {
      stored = { ...(a.settings as object) };
      return null;
    })
    .on("get_sync_state", () => state)
    .on("sync_now", () => {
      const run = runs.shift();
      if (!run) throw new Error("sync_now not expected");
      return run();
    });
  await settingsStore.load();
});
afterEach(() => vi.restoreAllMocks());

function mount() {
  return render(
    <ConfirmProvider>
      <BackupPanel />
      <Toaster />
    </ConfirmProvider>,
  );
}

async function mounted() {
  mount();
  await screen.findByTestId("sync-state");
}

const result = (r: Partial<SyncResult>): SyncResult => ({
  ok: true,
  products: 0,
  sales: 0,
  cash_sessions: 0,
  cash_movements: 0,
  message: "",
  ...r,
});

describe("the tab's texts", () => {
  it("title, explanation and the two sharing switches with their help", async () => {
    await mounted();
    expect(screen.getByRole("heading", { name: "Respaldo en la nube" })).toBeInTheDocument();
    expect(
      screen.getByText(
        "Tus ventas y tu catálogo se copian a tu cuenta. Si la computadora se pierde, el catálogo vuelve; sin esto, se va con ella.",
      ),
    ).toBeInTheDocument();
    expect(screen.getByLabelText("Aportar mi catálogo")).toBeChecked();
    expect(screen.getByLabelText("Usar sugerencias de la comunidad")).toBeChecked();
    expect(
      screen.getByText(
        "Comparte códigos, nombres y precios de referencia para que otras tiendas de Kesto encuentren productos que tú ya diste de alta. No se comparten tus ventas, tus clientes ni tus costos.",
      ),
    ).toBeInTheDocument();
    expect(
      screen.getByText(
        'Al escanear un código que no está en el índice global, se ofrece lo que otras tiendas hayan capturado. Vienen marcadas como "de otras tiendas" y no se identifica a nadie.',
      ),
    ).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Respaldar ahora" })).toBeEnabled();
  });

  it("the interval line shows only while the automatic upload is on", async () => {
    await mounted();
    expect(screen.queryByTestId("sync-interval")).toBeNull();
    stored.sync_enabled = true;
    stored.sync_interval_minutes = 30;
    await settingsStore.load();
    expect(await screen.findByTestId("sync-interval")).toHaveTextContent(
      "Se respalda solo cada 30 minutos mientras el programa está abierto. El botón de abajo es para cuando no quieres esperar.",
    );
    expect(screen.getByRole("switch", { name: "Respaldo automático" })).toBeChecked();
  });

  it("three skeleton rows while the state is read", async () => {
    backend.on("get_sync_state", () => new Promise(() => undefined));
    mount();
    expect(screen.getByTestId("sync-state-loading").children).toHaveLength(3);
  });

  it.each([
    { pending: [0, 0, 0, 0], total: "Nada pendiente", colour: "text-emerald-600", detail: null },
    { pending: [0, 1, 0, 0], total: "1 registro", colour: "text-amber-600", detail: "" },
    {
      pending: [2, 1, 3, 1],
      total: "7 registros",
      colour: "text-amber-600",
      detail: "2 ventas · 1 cortes · 3 movimientos · 1 productos",
    },
  ])("pending $pending: $total", async ({ pending, total, colour, detail }) => {
    const [sales, sessions, movements, products] = pending as [number, number, number, number];
    state = {
      ...state,
      pending_sales: sales,
      pending_sessions: sessions,
      pending_movements: movements,
      pending_products: products,
    };
    await mounted();
    expect(screen.getByTestId("pending-total")).toHaveTextContent(total);
    expect(screen.getByTestId("pending-total")).toHaveClass(colour);
    const line = screen.queryByTestId("pending-detail");
    if (detail === null) expect(line).toBeNull();
    else if (detail) expect(line).toHaveTextContent(detail);
    else expect(line).not.toBeNull();
  });

  it("the two times, 'Nunca' when there is none, and the last error", async () => {
    state = {
      ...state,
      last_run_at: "2025-03-01 10:22:05",
      last_ok_at: null,
      last_error: "No se pudo respaldar ahora, se reintenta después (sin conexión)",
    };
    await mounted();
    expect(screen.getByTestId("last-ok")).toHaveTextContent("Nunca");
    expect(screen.getByTestId("last-run")).toHaveTextContent(syncTime("2025-03-01 10:22:05"));
    expect(screen.getByTestId("last-run")).toHaveTextContent(/01 mar 2025 10:22/);
    const error = screen.getByTestId("last-error");
    expect(within(error).getByText("Último error")).toHaveClass("text-red-600");
    expect(within(error).getByText(state.last_error!)).toBeInTheDocument();
  });

  it("no error row when the last run went well", async () => {
    await mounted();
    expect(screen.queryByTestId("last-error")).toBeNull();
  });

  it("an error from the server is shown as text and wraps, however long", async () => {
    const text = "El servidor no aceptó los datos: <script>x()</script>" + "ñ".repeat(400);
    state = { ...state, last_error: text };
    await mounted();
    const shown = screen.getByTestId("last-error-text");
    expect(shown.textContent).toBe(text);
    expect(shown.querySelector("script")).toBeNull();
    expect(shown.className).toContain("[overflow-wrap:anywhere]");
  });

  it("a failed state read shows the dashed box with the reason", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
    backend.on("get_sync_state", () => {
      throw "no such table: sale";
    });
    mount();
    const box = await screen.findByTestId("sync-state-failed");
    expect(box).toHaveTextContent("No se pudo leer el estado del respaldo.");
    expect(box).toHaveTextContent("no such table: sale");
    expect(log).toHaveBeenCalledWith("Failed to load sync state:", "no such table: sale");
  });
});

describe("Respaldar ahora", () => {
  it("reads 'Respaldando...' while it runs, then toasts the summary and reads the state again", async () => {
    let finish: (r: SyncResult) => void = () => undefined;
    runs.push(() => new Promise<SyncResult>((r) => (finish = r)));
    await mounted();
    await userEvent.click(screen.getByRole("button", { name: "Respaldar ahora" }));
    expect(screen.getByRole("button", { name: "Respaldando..." })).toBeDisabled();
    state = { ...state, last_ok_at: "2025-03-01 10:30:00" };
    finish(result({ sales: 2, message: "Se respaldaron 2 ventas." }));
    expect(await screen.findByText("Se respaldaron 2 ventas.")).toBeInTheDocument();
    expect(await screen.findByRole("button", { name: "Respaldar ahora" })).toBeEnabled();
    await waitFor(() => expect(screen.getByTestId("last-ok")).not.toHaveTextContent("Nunca"));
    expect(backend.argsOf("get_sync_state")).toHaveLength(2);
    expect(backend.argsOf("sync_now")).toEqual([{}]);
  });

  it.each([
    { r: result({ sales: 3, products: 4 }), text: "Respaldo listo: 3 ventas, 4 productos" },
    { r: result({ ok: false }), text: "No se pudo respaldar" },
  ])("an empty message reads '$text'", async ({ r, text }) => {
    runs.push(() => r);
    await mounted();
    await userEvent.click(screen.getByRole("button", { name: "Respaldar ahora" }));
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it("a failed run: its message in an error toast, and in the error row after the reload", async () => {
    const message = "El servidor no aceptó los datos: cuenta suspendida";
    runs.push(() => {
      state = { ...state, last_error: message };
      return result({ ok: false, message });
    });
    await mounted();
    await userEvent.click(screen.getByRole("button", { name: "Respaldar ahora" }));
    const toast = await screen.findByText(message, { selector: "[data-title]" });
    expect(toast.closest("[data-type]")).toHaveAttribute("data-type", "error");
    // A server's text may be long: the toast stops after a few lines.
    expect(toast).toHaveClass("line-clamp-4");
    expect(await screen.findByTestId("last-error-text")).toHaveTextContent(message);
  });

  it("a failed command toasts 'Error: ' and its text", async () => {
    runs.push(() => {
      throw "database is locked";
    });
    await mounted();
    await userEvent.click(screen.getByRole("button", { name: "Respaldar ahora" }));
    expect(await screen.findByText("Error: database is locked")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Respaldar ahora" })).toBeEnabled();
  });
});

describe("the switches", () => {
  it.each([
    { name: "Respaldo automático", key: "sync_enabled", from: false },
    { name: "Aportar mi catálogo", key: "sync_share_catalog", from: true },
    { name: "Usar sugerencias de la comunidad", key: "ean_community_enabled", from: true },
  ])("$name sends the whole record with $key changed", async ({ name, key, from }) => {
    await mounted();
    const before = { ...settingsStore.current };
    await userEvent.click(screen.getByRole("switch", { name }));
    await waitFor(() =>
      expect(screen.getByRole("switch", { name })).toHaveAttribute("aria-checked", String(!from)),
    );
    expect(backend.argsOf("update_settings")).toEqual([{ settings: { ...before, [key]: !from } }]);
  });

  it("a refused change toasts the error and the switch stays", async () => {
    backend.on("update_settings", () => {
      throw "disk I/O error";
    });
    await mounted();
    await userEvent.click(screen.getByRole("switch", { name: "Respaldo automático" }));
    expect(await screen.findByText("Error: disk I/O error")).toBeInTheDocument();
    expect(screen.getByRole("switch", { name: "Respaldo automático" })).not.toBeChecked();
  });
});

describe("Restaurar catálogo", () => {
  it("is in the tab, ready", async () => {
    await mounted();
    expect(screen.getByRole("button", { name: "Restaurar catálogo" })).toBeEnabled();
  });

  function mountRestore(onDone = () => undefined) {
    render(
      <ConfirmProvider>
        <RestoreCatalogButton onDone={onDone} />
        <Toaster />
      </ConfirmProvider>,
    );
  }

  it("asks first; a cancelled question sends nothing", async () => {
    backend.on("restore_catalog", () => ({ restored: 1, from_terminal: null, last_sync_at: null }));
    mountRestore();
    await userEvent.click(screen.getByRole("button", { name: "Restaurar catálogo" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("¿Traer el catálogo del respaldo?")).toBeInTheDocument();
    expect(
      within(dialog).getByText(
        "Se baja el último catálogo respaldado y se agrega lo que aquí falte. Es para estrenar una computadora o recuperar una perdida, no algo que se hace por curiosidad.",
      ),
    ).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole("button", { name: "Cancelar" }));
    expect(backend.argsOf("restore_catalog")).toHaveLength(0);
  });

  it("confirmed: 'Restaurando...', then the count and the terminal, then the state", async () => {
    let finish: (r: unknown) => void = () => undefined;
    backend.on("restore_catalog", () => new Promise((r) => (finish = r)));
    const onDone = vi.fn();
    mountRestore(onDone);
    await userEvent.click(screen.getByRole("button", { name: "Restaurar catálogo" }));
    const dialog = await screen.findByRole("dialog");
    await userEvent.click(within(dialog).getByRole("button", { name: "Restaurar catálogo" }));
    expect(await screen.findByRole("button", { name: "Restaurando..." })).toBeDisabled();
    finish({ restored: 12, from_terminal: "Caja 1", last_sync_at: null });
    expect(
      await screen.findByText('Se restauraron 12 productos desde "Caja 1"'),
    ).toBeInTheDocument();
    expect(onDone).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("button", { name: "Restaurar catálogo" })).toBeEnabled();
  });

  it("a failure toasts 'Error: ' and its text", async () => {
    backend.on("restore_catalog", () => {
      throw "El servidor no reconoció esta instalación";
    });
    mountRestore();
    await userEvent.click(screen.getByRole("button", { name: "Restaurar catálogo" }));
    const dialog = await screen.findByRole("dialog");
    await userEvent.click(within(dialog).getByRole("button", { name: "Restaurar catálogo" }));
    expect(
      await screen.findByText("Error: El servidor no reconoció esta instalación"),
    ).toBeInTheDocument();
  });
});

describe("wording", () => {
  it.each([
    ["", "Nunca"],
    [null, "Nunca"],
    ["ayer por la tarde", "ayer por la tarde"],
  ])("the time %j reads %j", (text, shown) => {
    expect(syncTime(text)).toBe(shown);
  });

  it("pending counts and the restore toast without a terminal", () => {
    expect(pendingLabel(0)).toBe("Nada pendiente");
    expect(pendingLabel(1)).toBe("1 registro");
    expect(pendingLabel(2)).toBe("2 registros");
    expect(pendingDetail({ ...NOTHING_PENDING, pending_sales: 5 })).toBe(
      "5 ventas · 0 cortes · 0 movimientos · 0 productos",
    );
    expect(restoreToast({ restored: 3, from_terminal: "", last_sync_at: null })).toBe(
      "Se restauraron 3 productos",
    );
  });
});
