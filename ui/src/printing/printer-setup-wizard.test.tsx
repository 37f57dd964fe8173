import { beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import * as React from "react";
import { settingsStore } from "../shared/settings/settings-store";
import { Toaster } from "../shared/toaster";
import { backend } from "../test/fake-backend";
import { PrinterSetupWizard } from "./printer-setup-wizard";
import type { PrinterPort, PrinterScanResult, SystemPrinter } from "./printing-api";

const T20 = "usb://Kesto/TM-T20?serial=A1";
const T88 = "usb://Kesto/TM-T88?serial=B2";
const T30 = "usb://Kesto/TM-T30?serial=C3";

const port = (name: string, kind: string, used_by: string[] = [], description = "") =>
  ({ name, description, kind, used_by }) satisfies PrinterPort;

function scanOf(ports: PrinterPort[], printers: SystemPrinter[] = []): PrinterScanResult {
  return { ports, printers, generic_driver: true, default_name: "Kesto_Ticket" };
}

// Three USB printers, the first already printing for "Caja"; a serial port
// and a network printer.
const SHOP = scanOf(
  [
    port("serial:/dev/ttyS0?baud=9600", "serial"),
    port("socket://192.168.1.50:9100", "other", ["Red"]),
    port(T20, "usb", ["Caja"], "Kesto TM-T20 (USB)"),
    port(T30, "usb", [], "Kesto TM-T30 (USB)"),
    port(T88, "usb", [], "Kesto TM-T88 (USB)"),
  ],
  [
    { name: "Caja", port: T20, driver: "Local Raw Printer" },
    { name: "Red", port: "socket://192.168.1.50:9100", driver: "Local Raw Printer" },
  ],
);

let stored: Record<string, unknown>;
let scan: PrinterScanResult | string;

beforeEach(async () => {
  stored = { printer_enabled: false, printer_name: null, printer_width: 58 };
  scan = SHOP;
  backend
    .on("get_settings", () => ({ ...stored }))
    .on("update_settings", (a) => {
      stored = { ...(a.settings as object) };
      return null;
    })
    .on("printer_setup_scan", () => {
      if (typeof scan === "string") throw scan;
      return scan;
    })
    .on("printer_setup_create", () => null)
    .on("print_test_ticket", () => null);
  await settingsStore.load();
});

function Harness({ onConfigured }: { onConfigured: () => void }) {
  const [open, setOpen] = React.useState(true);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        abrir
      </button>
      <PrinterSetupWizard open={open} onOpenChange={setOpen} onConfigured={onConfigured} />
      <Toaster />
    </>
  );
}

function mount() {
  const onConfigured = vi.fn();
  const user = userEvent.setup();
  render(<Harness onConfigured={onConfigured} />);
  return { user, onConfigured };
}

const wizard = () => screen.getByTestId("printer-wizard");
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const ports = () => screen.queryAllByTestId("wizard-port").map((p) => p.dataset.port);
const chosenPort = () =>
  screen.queryAllByTestId("wizard-port").find((p) => p.getAttribute("aria-checked") === "true")
    ?.dataset.port;

async function toPortStep(user: ReturnType<typeof userEvent.setup>) {
  await user.click(button("Ya está conectada"));
  await waitFor(() => expect(ports().length).toBeGreaterThan(0));
}

describe("the port step", () => {
  it("proposes the last free USB printer and hides serial ports behind a switch", async () => {
    const { user } = mount();
    expect(wizard()).toHaveTextContent("Paso 1 de 4");
    expect(wizard()).toHaveTextContent("Conecta la impresora");
    await toPortStep(user);
    expect(wizard()).toHaveTextContent("Paso 2 de 4");
    expect(ports()).toEqual([T20, T30, T88]);
    expect(chosenPort()).toBe(T88);
    const first = screen.getAllByTestId("wizard-port")[0]!;
    expect(first).toHaveTextContent("Kesto TM-T20 (USB)");
    expect(first).toHaveTextContent("La usa: Caja");
    expect(screen.getAllByTestId("wizard-port")[1]).toHaveTextContent("Libre");
    expect(screen.queryByTestId("no-usb")).not.toBeInTheDocument();

    await user.click(button("Mi impresora va por puerto serie o paralelo (1 puerto)"));
    expect(ports()).toEqual([T20, T30, T88, "serial:/dev/ttyS0?baud=9600"]);
    await user.click(button("Ocultar puertos serie y paralelo"));
    expect(ports()).toHaveLength(3);
    // The network printer is never offered, nor its queue.
    expect(wizard()).not.toHaveTextContent("socket://");
    expect(within(wizard()).getByText("Caja")).toBeInTheDocument();
  });

  it("without USB shows every serial or parallel port, the notice, and waits for a click", async () => {
    scan = scanOf([port("serial:/dev/ttyS0", "serial"), port("parallel:/dev/lp0", "parallel")]);
    const { user } = mount();
    await toPortStep(user);
    expect(ports()).toEqual(["serial:/dev/ttyS0", "parallel:/dev/lp0"]);
    expect(screen.getByTestId("no-usb")).toHaveTextContent(
      "El sistema no ve ninguna impresora USB.",
    );
    expect(screen.queryByRole("button", { name: /puerto serie o paralelo/ })).toBeNull();
    expect(button("Siguiente")).toBeDisabled();
    await user.click(screen.getAllByTestId("wizard-port")[1]!);
    expect(button("Siguiente")).toBeEnabled();
  });

  it("a new scan keeps the chosen port while it is there; a failed one says why", async () => {
    const { user } = mount();
    await toPortStep(user);
    await user.click(screen.getAllByTestId("wizard-port")[1]!);
    await user.click(button("Volver a buscar"));
    await waitFor(() => expect(backend.argsOf("printer_setup_scan")).toHaveLength(2));
    expect(chosenPort()).toBe(T30);

    scan = "El sistema no dejó leer la lista de impresoras";
    await user.click(button("Volver a buscar"));
    expect(await screen.findByTestId("scan-error")).toHaveTextContent(
      "El sistema no dejó leer la lista de impresoras",
    );
    expect(ports()).toEqual([]);
  });

  it("adopts an installed queue as it is", async () => {
    const { user, onConfigured } = mount();
    await toPortStep(user);
    await user.click(button("Usar esta"));
    await waitFor(() => expect(wizard().dataset.step).toBe("test"));
    expect(stored).toMatchObject({ printer_name: "Caja", printer_enabled: true });
    expect(onConfigured).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("wizard-printer")).toHaveTextContent("Caja");
  });

  it("a failed adoption is a toast and the step stays", async () => {
    backend.on("update_settings", () => {
      throw "disk I/O error";
    });
    const { user, onConfigured } = mount();
    await toPortStep(user);
    await user.click(button("Usar esta"));
    expect(await screen.findByText("Error: disk I/O error")).toBeInTheDocument();
    expect(wizard().dataset.step).toBe("port");
    expect(onConfigured).not.toHaveBeenCalled();
  });
});

describe("the create step", () => {
  async function toCreateStep(user: ReturnType<typeof userEvent.setup>) {
    await toPortStep(user);
    await user.click(button("Siguiente"));
    expect(wizard()).toHaveTextContent("Crear la cola de impresión");
  }

  it("creates the queue on the chosen port, stores it and goes on to the test", async () => {
    const { user, onConfigured } = mount();
    await toCreateStep(user);
    expect(screen.getByLabelText("Nombre de la cola")).toHaveValue("Kesto_Ticket");
    expect(wizard()).toHaveTextContent(`Puerto${T88}`);
    expect(wizard()).toHaveTextContent("Raw, sin driver (ya viene con CUPS)");
    expect(screen.getByTestId("manual-queue-steps")).toHaveTextContent("Kesto_Ticket");
    await user.click(button("Crear cola"));
    await waitFor(() => expect(wizard().dataset.step).toBe("test"));
    expect(backend.argsOf("printer_setup_create")).toEqual([{ name: "Kesto_Ticket", port: T88 }]);
    expect(stored).toMatchObject({ printer_name: "Kesto_Ticket", printer_enabled: true });
    expect(onConfigured).toHaveBeenCalledTimes(1);
    expect(await screen.findByText("Se creó la cola «Kesto_Ticket»")).toBeInTheDocument();
  });

  it.each([
    ["Kesto Ticket", "Solo letras, números, guiones, puntos y guiones bajos, sin espacios."],
    ["Caja #1", "Solo letras, números, guiones, puntos y guiones bajos, sin espacios."],
    ["語".repeat(60), "Demasiado largo: hasta 60 letras (menos si usa otros alfabetos)."],
    ["..", "No puede empezar con guion ni ser solo puntos."],
    ["--help", "No puede empezar con guion ni ser solo puntos."],
  ])("the name %j is refused before it is sent", async (name, hint) => {
    const { user } = mount();
    await toCreateStep(user);
    const field = screen.getByLabelText("Nombre de la cola");
    await user.clear(field);
    await user.type(field, name);
    expect(screen.getByTestId("queue-name-hint")).toHaveTextContent(hint);
    expect(button("Crear cola")).toBeDisabled();
  });

  it("a name that an installed queue has in other letters updates that queue", async () => {
    const { user } = mount();
    await toCreateStep(user);
    const field = screen.getByLabelText("Nombre de la cola");
    await user.clear(field);
    await user.type(field, " cAJA ");
    expect(screen.getByTestId("queue-exists")).toHaveTextContent(
      `Ya existe una cola con ese nombre (en ${T20}): se actualiza para que imprima por ${T88}.`,
    );
    await user.click(button("Crear cola"));
    await waitFor(() => expect(wizard().dataset.step).toBe("test"));
    expect(backend.argsOf("printer_setup_create")).toEqual([{ name: "cAJA", port: T88 }]);
    // Stored as CUPS keeps it.
    expect(stored.printer_name).toBe("Caja");
  });

  it("a declined prompt leaves the wizard on this step with the reason", async () => {
    const declined =
      "Hace falta aceptar el aviso del sistema (escribir la contraseña de administrador) para crear la cola.";
    let release: () => void = () => undefined;
    backend.on(
      "printer_setup_create",
      () =>
        new Promise((_, reject) => {
          release = () => reject(declined);
        }),
    );
    const { user } = mount();
    await toCreateStep(user);
    await user.click(button("Crear cola"));
    expect(button("Esperando al sistema…")).toBeDisabled();
    expect(button("Atrás")).toBeDisabled();
    release();
    expect(await screen.findByTestId("create-error")).toHaveTextContent(declined);
    expect(wizard().dataset.step).toBe("create");
    expect(stored.printer_name).toBeNull();
  });

  it("an emptied name is refilled by the next scan; a typed one survives it", async () => {
    const { user } = mount();
    await toCreateStep(user);
    const field = screen.getByLabelText("Nombre de la cola");
    await user.clear(field);
    await user.click(button("Atrás"));
    await user.click(button("Volver a buscar"));
    await waitFor(() => expect(backend.argsOf("printer_setup_scan")).toHaveLength(2));
    await user.click(button("Siguiente"));
    expect(screen.getByLabelText("Nombre de la cola")).toHaveValue("Kesto_Ticket");
    await user.type(screen.getByLabelText("Nombre de la cola"), "_2");
    await user.click(button("Atrás"));
    await user.click(button("Volver a buscar"));
    await waitFor(() => expect(backend.argsOf("printer_setup_scan")).toHaveLength(3));
    await user.click(button("Siguiente"));
    expect(screen.getByLabelText("Nombre de la cola")).toHaveValue("Kesto_Ticket_2");
  });
});

describe("the test step", () => {
  async function toTestStep(user: ReturnType<typeof userEvent.setup>) {
    await toPortStep(user);
    await user.click(button("Siguiente"));
    await user.click(button("Crear cola"));
    await waitFor(() => expect(wizard().dataset.step).toBe("test"));
  }

  it("prints, asks how it came out, and on yes closes", async () => {
    const { user } = mount();
    await toTestStep(user);
    await user.click(button("80 mm"));
    await waitFor(() => expect(stored.printer_width).toBe(80));
    await user.click(button("Imprimir prueba"));
    expect(await screen.findByText("¿Salió bien el ticket?")).toBeInTheDocument();
    expect(button("Imprimir otra prueba")).toBeInTheDocument();
    await user.click(button("Sí, quedó"));
    expect(await screen.findByText("Impresora lista")).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByTestId("printer-wizard")).toBeNull());
  });

  it("on no lists the causes and goes back to the ports with a new scan", async () => {
    const { user } = mount();
    await toTestStep(user);
    await user.click(button("Imprimir prueba"));
    await user.click(await screen.findByRole("button", { name: "No" }));
    expect(wizard()).toHaveTextContent("No salió nada.");
    expect(wizard()).toHaveTextContent("Salió en blanco. El rollo está al revés: voltéalo.");
    await user.click(button("Regresar al paso 2"));
    expect(wizard().dataset.step).toBe("port");
    await waitFor(() => expect(backend.argsOf("printer_setup_scan")).toHaveLength(2));
  });

  it("a failed print shows why", async () => {
    backend.on("print_test_ticket", () => {
      throw "No se pudo abrir la impresora «Kesto_Ticket»";
    });
    const { user } = mount();
    await toTestStep(user);
    await user.click(button("Imprimir prueba"));
    expect(await screen.findByTestId("test-error")).toHaveTextContent(
      "No se pudo abrir la impresora «Kesto_Ticket»",
    );
    expect(screen.queryByText("¿Salió bien el ticket?")).toBeNull();
  });
});

it("opening again starts at the first step and keeps the port and the name", async () => {
  scan = "El sistema no dejó leer la lista de impresoras";
  const { user } = mount();
  await user.click(button("Ya está conectada"));
  expect(await screen.findByTestId("scan-error")).toBeInTheDocument();
  scan = SHOP;
  await user.click(button("Volver a buscar"));
  await waitFor(() => expect(chosenPort()).toBe(T88));
  await user.click(screen.getAllByTestId("wizard-port")[1]!);
  await user.keyboard("{Escape}");
  await waitFor(() => expect(screen.queryByTestId("printer-wizard")).toBeNull());
  await user.click(button("abrir"));
  expect(wizard().dataset.step).toBe("connect");
  await user.click(button("Ya está conectada"));
  await waitFor(() => expect(backend.argsOf("printer_setup_scan")).toHaveLength(3));
  expect(chosenPort()).toBe(T30);
  expect(screen.queryByTestId("scan-error")).toBeNull();
});
