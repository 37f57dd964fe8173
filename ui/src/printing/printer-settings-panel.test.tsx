import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { settingsStore } from "../shared/settings/settings-store";
import { Toaster } from "../shared/toaster";
import { backend } from "../test/fake-backend";
import { PrinterSettingsPanel } from "./printer-settings-panel";

// Radix's switch measures itself and its select captures the pointer and
// scrolls to the chosen option; jsdom has none of these.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};
Element.prototype.hasPointerCapture ??= () => false;
Element.prototype.releasePointerCapture ??= () => undefined;
Element.prototype.scrollIntoView ??= () => undefined;

const SEP = "-".repeat(32);
// The sample as the back end lays it out: the footer between the last
// separator and the thanks.
function sample(args: Record<string, unknown>) {
  const lines = ["           Mi tienda", ...(args.header ? [String(args.header)] : []), SEP];
  lines.push(`Ancho ${args.width}`, SEP);
  if (args.footer) lines.push(...String(args.footer).split("\n"));
  lines.push("     Gracias por su compra");
  return lines.join("\n");
}

let stored: Record<string, unknown>;

beforeEach(async () => {
  stored = {
    printer_enabled: true,
    printer_name: "Kesto_Ticket",
    printer_width: 58,
    printer_header: null,
    printer_footer: null,
    printer_copies: 1,
    printer_auto_print: false,
    printer_open_drawer: false,
  };
  backend
    .on("get_settings", () => ({ ...stored }))
    .on("update_settings", (a) => {
      stored = { ...(a.settings as object) };
      return null;
    })
    .on("list_printers", () => ["Caja", "Kesto_Ticket"])
    .on("render_sample_ticket", sample)
    .on("print_test_ticket", () => null)
    .on("open_cash_drawer", () => null)
    .on("list_sales", () => ({ items: [], total: 0, page: 1, per_page: 1 }));
  await settingsStore.load();
});
afterEach(() => {
  vi.useRealTimers();
});

function mount() {
  const user = userEvent.setup();
  render(
    <>
      <PrinterSettingsPanel />
      <Toaster />
    </>,
  );
  return user;
}

const button = (name: string | RegExp) => screen.getByRole("button", { name });

describe("the printer", () => {
  it("offers no printer first, then the system's; choosing one switches printing on", async () => {
    stored.printer_enabled = false;
    await settingsStore.load();
    const user = mount();
    expect(screen.getByTestId("printing-off-note")).toHaveTextContent(
      "La impresión está apagada: nada de lo de abajo surte efecto",
    );
    await waitFor(() => expect(backend.argsOf("list_printers")).toHaveLength(1));
    await user.click(screen.getByTestId("printer-select"));
    const options = await screen.findAllByRole("option");
    expect(options.map((o) => o.textContent)).toEqual(["Sin impresora", "Caja", "Kesto_Ticket"]);
    await user.click(screen.getByRole("option", { name: "Caja" }));
    await waitFor(() =>
      expect(stored).toMatchObject({ printer_name: "Caja", printer_enabled: true }),
    );
    expect(screen.queryByTestId("printing-off-note")).toBeNull();

    await user.click(screen.getByTestId("printer-select"));
    await user.click(await screen.findByRole("option", { name: "Sin impresora" }));
    await waitFor(() =>
      expect(stored).toMatchObject({ printer_name: null, printer_enabled: false }),
    );
    expect(screen.getByTestId("printer-select")).toHaveTextContent("Sin impresora");
    expect(screen.getByText("¿Primera vez con la impresora?")).toBeInTheDocument();
  });

  it("shows a stored printer the system no longer lists, and the wizard when none is listed", async () => {
    backend.on("list_printers", () => []);
    mount();
    expect(await screen.findByTestId("no-printers")).toHaveTextContent(
      "El sistema no reporta ninguna impresora instalada. Usa «Configurar paso a paso».",
    );
    expect(screen.getByTestId("printer-select")).toHaveTextContent("Kesto_Ticket");
    expect(screen.getByText("¿Cambiaste de impresora?")).toBeInTheDocument();
  });

  it("a failed read says so with its error and a retry, never 'no printer installed'", async () => {
    let fail = true;
    backend.on("list_printers", () => {
      if (fail) throw "No se pudieron leer las impresoras del sistema";
      return ["Caja"];
    });
    const user = mount();
    const failed = await screen.findByTestId("printers-failed");
    expect(failed).toHaveTextContent("No se pudo leer la lista de impresoras");
    expect(failed).toHaveTextContent("No se pudieron leer las impresoras del sistema");
    expect(screen.queryByTestId("no-printers")).toBeNull();
    // The stored printer is still shown and may still be chosen away.
    expect(screen.getByTestId("printer-select")).toHaveTextContent("Kesto_Ticket");

    fail = false;
    await user.click(button("Reintentar"));
    await waitFor(() => expect(screen.queryByTestId("printers-failed")).toBeNull());
    await user.click(screen.getByTestId("printer-select"));
    const options = await screen.findAllByRole("option");
    expect(options.map((o) => o.textContent)).toEqual(["Sin impresora", "Caja"]);
  });

  it("the width is saved at once, and says how many characters fit", async () => {
    const user = mount();
    expect(screen.getByTestId("width-hint")).toHaveTextContent(/^32 caracteres por renglón/);
    await user.click(screen.getByTestId("width-80"));
    await waitFor(() => expect(stored.printer_width).toBe(80));
    expect(screen.getByTestId("width-hint")).toHaveTextContent(/^48 caracteres por renglón/);
    expect(screen.getByTestId("width-hint").textContent).toContain("80\u00a0mm a un rollo de 58");
  });

  it("a failed save is a toast and the previous value stays", async () => {
    backend.on("update_settings", () => {
      throw "disk I/O error";
    });
    const user = mount();
    await user.click(screen.getByTestId("printer-auto-print"));
    expect(await screen.findByText("Error: disk I/O error")).toBeInTheDocument();
    expect(screen.getByTestId("printer-auto-print")).toHaveAttribute("aria-checked", "false");
  });

  it("the wizard's configured printer reloads the list", async () => {
    const user = mount();
    await waitFor(() => expect(backend.argsOf("list_printers")).toHaveLength(1));
    backend.on("printer_setup_scan", () => ({
      ports: [{ name: "usb://K/1", description: "", kind: "usb", used_by: ["Caja"] }],
      printers: [{ name: "Caja", port: "usb://K/1", driver: "Local Raw Printer" }],
      generic_driver: true,
      default_name: "Kesto_Ticket",
    }));
    await user.click(screen.getByTestId("open-wizard"));
    await user.click(button("Ya está conectada"));
    await user.click(await screen.findByRole("button", { name: "Usar esta" }));
    await waitFor(() => expect(backend.argsOf("list_printers")).toHaveLength(2));
  });
});

describe("the ticket's texts", () => {
  it("the sample follows the typing after a pause, with the footer marked", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    mount();
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(await screen.findByTestId("sample-ticket")).toHaveTextContent("Ancho 58");
    expect(screen.queryByText("Tu pie")).toBeNull();
    const before = backend.argsOf("render_sample_ticket").length;

    fireEvent.change(screen.getByLabelText("Tu encabezado"), { target: { value: " ¡Hola! " } });
    await act(() => vi.advanceTimersByTimeAsync(100));
    fireEvent.change(screen.getByLabelText("Tu pie del ticket"), {
      target: { value: "Vuelva pronto\n\nSin cambios" },
    });
    expect(screen.getByTestId("unsaved")).toHaveTextContent("Tienes cambios sin guardar");
    await act(() => vi.advanceTimersByTimeAsync(150));
    // Still within 200 ms of the last change: nothing asked yet.
    expect(backend.argsOf("render_sample_ticket")).toHaveLength(before);
    await act(() => vi.advanceTimersByTimeAsync(60));
    expect(backend.argsOf("render_sample_ticket").slice(before)).toEqual([
      { header: "¡Hola!", footer: "Vuelva pronto\n\nSin cambios", width: 58 },
    ]);
    await waitFor(() => expect(screen.getByTestId("sample-ticket")).toHaveTextContent("¡Hola!"));
    const marked = [...screen.getByTestId("sample-ticket").querySelectorAll("[data-footer]")];
    expect(marked.map((l) => l.textContent)).toEqual(["Vuelva pronto", "Sin cambios"]);
    expect(screen.getByText("Tu pie")).toBeInTheDocument();

    // Typed back to what is stored: nothing unsaved.
    fireEvent.change(screen.getByLabelText("Tu encabezado"), { target: { value: "" } });
    fireEvent.change(screen.getByLabelText("Tu pie del ticket"), { target: { value: "  " } });
    expect(screen.queryByTestId("unsaved")).toBeNull();
  });

  it("a failed sample hides it", async () => {
    backend.on("render_sample_ticket", () => {
      throw "database is locked";
    });
    mount();
    await waitFor(() => expect(backend.argsOf("render_sample_ticket")).toHaveLength(1));
    expect(screen.queryByTestId("sample-ticket")).toBeNull();
    expect(screen.queryByText("Así sale tu ticket (venta de ejemplo)")).toBeNull();
  });

  it.each([
    ["0", 1],
    ["", 1],
    ["2.7", 2],
    ["9", 5],
  ])("copies %j are saved as %i, blank texts as none", async (copies, saved) => {
    stored.printer_header = "Antes";
    await settingsStore.load();
    const user = mount();
    fireEvent.change(screen.getByLabelText("Tu encabezado"), { target: { value: "   " } });
    fireEvent.change(screen.getByLabelText("Tu pie del ticket"), { target: { value: " Pie " } });
    fireEvent.change(screen.getByLabelText("Copias por venta"), { target: { value: copies } });
    await user.click(button("Guardar cambios"));
    expect((await screen.findAllByText("Ajustes de impresión guardados")).length).toBeGreaterThan(
      0,
    );
    await waitFor(() => expect(stored.printer_footer).toBe("Pie"));
    expect(stored).toMatchObject({
      printer_header: null,
      printer_footer: "Pie",
      printer_copies: saved,
    });
    expect(screen.getByLabelText("Copias por venta")).toHaveValue(saved);
    expect(screen.queryByTestId("unsaved")).toBeNull();
  });

  it("texts changed elsewhere replace the fields", async () => {
    mount();
    fireEvent.change(screen.getByLabelText("Tu encabezado"), { target: { value: "sin guardar" } });
    await act(() => settingsStore.update({ printer_header: "De otro lado" }));
    expect(screen.getByLabelText("Tu encabezado")).toHaveValue("De otro lado");
  });
});

describe("the buttons", () => {
  it("prints a test and opens the drawer, each with its toast", async () => {
    const user = mount();
    await user.click(button("Imprimir prueba"));
    expect(await screen.findByText("Se mandó el ticket de prueba")).toBeInTheDocument();
    await user.click(button("Abrir cajón"));
    expect(await screen.findByText("Cajón abierto")).toBeInTheDocument();
    backend
      .on("print_test_ticket", () => {
        throw "La impresión está apagada. Enciéndela en Ajustes → Impresora.";
      })
      .on("open_cash_drawer", () => {
        throw "No se pudo abrir la impresora «Kesto_Ticket»";
      });
    await user.click(button("Imprimir prueba"));
    expect(
      await screen.findByText(
        "Error al imprimir: La impresión está apagada. Enciéndela en Ajustes → Impresora.",
      ),
    ).toBeInTheDocument();
    await user.click(button("Abrir cajón"));
    expect(
      await screen.findByText(
        "Error al abrir el cajón: No se pudo abrir la impresora «Kesto_Ticket»",
      ),
    ).toBeInTheDocument();
  });

  it("shows the last sale's ticket, or says there is none", async () => {
    const user = mount();
    await user.click(button("Ver último ticket"));
    expect(await screen.findByTestId("printer-message")).toHaveTextContent(
      "Todavía no hay ventas que mostrar.",
    );
    expect(screen.queryByTestId("last-ticket")).toBeNull();
    expect(backend.argsOf("list_sales")).toEqual([
      { page: 1, perPage: 1, dateFrom: null, dateTo: null, statusFilter: null, search: null },
    ]);

    backend
      .on("list_sales", () => ({ items: [{ id: 41 }], total: 1, page: 1, per_page: 1 }))
      .on("render_ticket_preview", (a) => `Ticket de la venta ${a.saleId}`);
    await user.click(button("Ver último ticket"));
    expect(await screen.findByTestId("last-ticket")).toHaveTextContent("Ticket de la venta 41");
    expect(screen.queryByTestId("printer-message")).toBeNull();

    backend.on("render_ticket_preview", () => {
      throw "La venta no existe";
    });
    await user.click(button("Ver último ticket"));
    expect(await screen.findByTestId("printer-message")).toHaveTextContent("La venta no existe");
    expect(screen.queryByTestId("last-ticket")).toBeNull();
  });
});
