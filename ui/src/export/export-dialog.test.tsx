import { beforeEach, describe, expect, it } from "vitest";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import * as React from "react";
import { Toaster } from "../shared/toaster";
import { ExportDialog } from "./export-dialog";

import { backend } from "../test/fake-backend";

// Saturday 15 March 2025.
const NOW = () => new Date(2025, 2, 15, 11, 0);

const RESULT = {
  path: "/home/lupe/Descargas/Kesto - Reporte 2025-03-01 a 2025-03-15.xlsx",
  sheets: [
    { name: "Ventas", rows: 1200 },
    { name: "Detalle de ventas", rows: 30 },
    { name: "Existencias", rows: 5 },
  ],
};

// The reports view's side of it: an "Exportar" button and the flag.
function Host() {
  const [open, setOpen] = React.useState(true);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Abrir exportar
      </button>
      <ExportDialog open={open} onOpenChange={setOpen} now={NOW} />
      <Toaster />
    </>
  );
}

beforeEach(() => {
  backend.on("export_reports", () => RESULT).on("open_export", () => null);
});

const exportButton = () => screen.getByRole("button", { name: "Exportar" });
const pressed = () => screen.queryAllByRole("button", { pressed: true }).map((b) => b.textContent);
const box = (key: string) =>
  document.querySelector(`[data-group=${key}] input`) as HTMLInputElement;

describe("the export dialog", () => {
  it("starts on this month, every group, the workbook", () => {
    render(<Host />);
    expect(pressed()).toEqual(["Este mes"]);
    expect(screen.getByLabelText("Desde")).toHaveValue("2025-03-01");
    expect(screen.getByLabelText("Hasta")).toHaveValue("2025-03-15");
    expect(screen.getByLabelText("Desde")).toHaveAttribute("max", "2025-03-15");
    expect(screen.getByLabelText("Hasta")).toHaveAttribute("min", "2025-03-01");
    expect(
      ["ventas", "caja", "compras", "clientes", "inventario"].map((k) => box(k).checked),
    ).toEqual([true, true, true, true, true]);
    const formats = within(screen.getByRole("radiogroup", { name: "Formato" }));
    expect(formats.getByRole("radio", { name: /Excel \(.xlsx\)/ })).toBeChecked();
    expect(exportButton()).toBeEnabled();
  });

  it("'Mes pasado' on 15 March 2025 is February, and its button is the filled one", async () => {
    render(<Host />);
    await userEvent.click(screen.getByRole("button", { name: "Mes pasado" }));
    expect(screen.getByLabelText("Desde")).toHaveValue("2025-02-01");
    expect(screen.getByLabelText("Hasta")).toHaveValue("2025-02-28");
    expect(pressed()).toEqual(["Mes pasado"]);
  });

  it("no group ticked, or a start after the end, holds the export back", async () => {
    render(<Host />);
    for (const key of ["ventas", "caja", "compras", "clientes", "inventario"]) {
      await userEvent.click(box(key));
    }
    expect(exportButton()).toBeDisabled();
    await userEvent.click(screen.getByText("Caja"));
    expect(exportButton()).toBeEnabled();
    fireEvent.change(screen.getByLabelText("Desde"), { target: { value: "2025-04-01" } });
    expect(screen.getByText("La fecha inicial va antes que la final.")).toBeInTheDocument();
    expect(exportButton()).toBeDisabled();
    expect(pressed()).toEqual([]);
    fireEvent.change(screen.getByLabelText("Desde"), { target: { value: "" } });
    expect(exportButton()).toBeDisabled();
    expect(backend.calls).toEqual([]);
  });

  it("sends the period, the groups in the order ticked and the format; shows what was written", async () => {
    render(<Host />);
    await userEvent.click(box("ventas"));
    await userEvent.click(box("ventas"));
    await userEvent.click(screen.getByText("CSV"));
    await userEvent.click(exportButton());
    expect(await screen.findByTestId("export-total")).toHaveTextContent("Listo: 1,235 registros");
    expect(backend.argsOf("export_reports")).toEqual([
      {
        input: {
          date_from: "2025-03-01",
          date_to: "2025-03-15",
          groups: ["caja", "compras", "clientes", "inventario", "ventas"],
          format: "csv",
        },
      },
    ]);
    expect(screen.getByTestId("export-name")).toHaveTextContent(
      "Descargas › Kesto - Reporte 2025-03-01 a 2025-03-15.xlsx",
    );
    const rows = screen.getAllByRole("listitem").map((li) => li.textContent);
    expect(rows).toEqual(["Ventas1,200", "Detalle de ventas30", "Existencias5"]);

    await userEvent.click(screen.getByRole("button", { name: /Mostrar en la carpeta/ }));
    await userEvent.click(screen.getByRole("button", { name: /Abrir$/ }));
    expect(backend.argsOf("open_export")).toEqual([
      { path: RESULT.path, reveal: true },
      { path: RESULT.path, reveal: false },
    ]);

    // "Exportar otro" goes back to the form with the same choices.
    await userEvent.click(screen.getByRole("button", { name: "Exportar otro" }));
    expect(screen.getByRole("radio", { name: /CSV/ })).toBeChecked();
    expect(box("ventas").checked).toBe(true);
  });

  it("a failed export shows its text and keeps the form; a failed opening its own", async () => {
    backend.on("export_reports", () => {
      throw "No se pudo crear el Excel: disco lleno. ¿Está abierto en otro programa?";
    });
    render(<Host />);
    await userEvent.click(exportButton());
    expect(
      await screen.findByText(
        "No se pudo crear el Excel: disco lleno. ¿Está abierto en otro programa?",
      ),
    ).toBeInTheDocument();
    expect(exportButton()).toBeEnabled();

    backend
      .on("export_reports", () => RESULT)
      .on("open_export", () => {
        throw "El archivo ya no existe";
      });
    await userEvent.click(exportButton());
    await userEvent.click(await screen.findByRole("button", { name: /Abrir$/ }));
    expect(await screen.findByText("El archivo ya no existe")).toBeInTheDocument();
    expect(screen.getByTestId("export-result")).toBeInTheDocument();
  });

  it("one export at a time, and the result is forgotten at the next opening", async () => {
    let finish!: () => void;
    backend.on("export_reports", () => new Promise((resolve) => (finish = () => resolve(RESULT))));
    render(<Host />);
    await userEvent.click(exportButton());
    const busy = screen.getByRole("button", { name: "Exportando…" });
    expect(busy).toBeDisabled();
    expect(screen.getByRole("button", { name: "Cancelar" })).toBeDisabled();
    fireEvent.submit(busy.closest("form")!);
    expect(backend.argsOf("export_reports")).toHaveLength(1);

    // Closed while it runs: the answer lands on a closed dialog, and the
    // next opening starts from the form.
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    await waitFor(() => expect(screen.queryByTestId("export-dialog")).toBeNull());
    finish();
    await new Promise((r) => setTimeout(r, 20));
    await userEvent.click(screen.getByRole("button", { name: "Abrir exportar" }));
    expect(await screen.findByRole("button", { name: "Exportar" })).toBeEnabled();
    expect(screen.queryByTestId("export-result")).toBeNull();
  });
});
