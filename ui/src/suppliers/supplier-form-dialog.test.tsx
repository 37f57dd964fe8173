import { beforeAll, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { SupplierFormDialog } from "./supplier-form-dialog";
import { backend } from "../test/fake-backend";
import type { Supplier } from "./suppliers-api";

beforeAll(() => {
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.scrollIntoView ??= () => undefined;
});

function supplier(id: number, name: string, more: Partial<Supplier> = {}): Supplier {
  return {
    id,
    name,
    contact_name: "Don Ramiro",
    contact_phone: "55 1234 5678",
    visit_day: '{"type":"weekly","days":[1,3]}',
    payment_terms: "Contado",
    notes: "Trae factura",
    is_active: true,
    ...more,
  };
}

const BIMBO = supplier(1, "Bimbo");

function dialog(props: { supplierId: number | null; open?: boolean; onSaved?: () => void }) {
  return (
    <SupplierFormDialog
      open={props.open ?? true}
      supplierId={props.supplierId}
      onClose={() => undefined}
      onSaved={props.onSaved ?? (() => undefined)}
    />
  );
}

const nameField = () => screen.getByLabelText("Nombre del proveedor *") as HTMLInputElement;
const saveButton = () => screen.getByRole("button", { name: "Guardar cambios" });

describe("the supplier dialog never saves one supplier over another", () => {
  it.each([
    [
      "fails",
      () => Promise.reject("database is locked"),
      "No se pudo cargar el proveedor: database is locked",
    ],
    ["answers null", () => null, "No se encontró el proveedor."],
  ])(
    "when reading the next supplier %s, the form is empty and cannot be saved",
    async (_what, second, message) => {
      backend
        .on("get_supplier", (args) => (args.id === 1 ? BIMBO : second()))
        .on("get_supplier_products", () => [])
        .on("update_supplier", () => null);
      const view = render(dialog({ supplierId: 1 }));
      await waitFor(() => expect(nameField().value).toBe("Bimbo"));
      view.rerender(dialog({ supplierId: 1, open: false }));
      view.rerender(dialog({ supplierId: 2 }));
      expect(await screen.findByText(message)).toBeInTheDocument();
      expect(nameField().value).toBe("");
      expect(screen.getByLabelText("Nombre de contacto")).toHaveValue("");
      expect(screen.queryByTestId("visit-schedule")).toBeNull();
      expect(screen.queryByTestId("supplier-products")).toBeNull();
      expect(saveButton()).toBeDisabled();
      fireEvent.submit(nameField().closest("form")!);
      expect(backend.argsOf("update_supplier")).toEqual([]);
    },
  );

  it("a late answer for the supplier opened before is dropped", async () => {
    let answerBimbo: (s: Supplier) => void = () => undefined;
    backend
      .on("get_supplier", (args) =>
        args.id === 1
          ? new Promise<Supplier>((resolve) => (answerBimbo = resolve))
          : supplier(2, "Sabritas"),
      )
      .on("get_supplier_products", () => [])
      .on("update_supplier", () => null);
    const saved = vi.fn();
    const view = render(dialog({ supplierId: 1, onSaved: saved }));
    await waitFor(() => expect(backend.argsOf("get_supplier")).toHaveLength(1));
    view.rerender(dialog({ supplierId: 2, onSaved: saved }));
    await waitFor(() => expect(nameField().value).toBe("Sabritas"));
    answerBimbo(BIMBO);
    await new Promise((r) => setTimeout(r, 20));
    expect(nameField().value).toBe("Sabritas");
    await userEvent.click(saveButton());
    await waitFor(() => expect(saved).toHaveBeenCalled());
    expect(backend.argsOf("update_supplier")).toEqual([
      { supplier: { ...supplier(2, "Sabritas") } },
    ]);
  });

  it("a record answered for another supplier is not taken", async () => {
    // A back end that answered with another supplier's record.
    backend.on("get_supplier", () => supplier(9, "Otro")).on("get_supplier_products", () => []);
    render(dialog({ supplierId: 3 }));
    expect(await screen.findByText("No se encontró el proveedor.")).toBeInTheDocument();
    expect(nameField().value).toBe("");
    expect(saveButton()).toBeDisabled();
  });
});

describe("the supplier form", () => {
  it("a name of spaces is refused before any call", async () => {
    render(dialog({ supplierId: null }));
    fireEvent.change(nameField(), { target: { value: "   " } });
    await userEvent.click(screen.getByRole("button", { name: "Crear proveedor" }));
    expect(screen.getByText("El nombre es requerido")).toBeInTheDocument();
    expect(backend.calls).toEqual([]);
  });

  it("sends the name and texts trimmed, blank ones as null, the schedule as chosen", async () => {
    backend.on("create_supplier", (args) => ({ ...(args.supplier as Supplier), id: 5 }));
    const saved = vi.fn();
    render(dialog({ supplierId: null, onSaved: saved }));
    fireEvent.change(nameField(), { target: { value: "  Central de Abastos " } });
    fireEvent.change(screen.getByLabelText("Nombre de contacto"), { target: { value: "   " } });
    fireEvent.change(screen.getByLabelText("Teléfono"), { target: { value: " 55 1234 " } });
    fireEvent.change(screen.getByLabelText("Notas"), { target: { value: "" } });
    await userEvent.click(screen.getByRole("button", { name: "Crear proveedor" }));
    await waitFor(() => expect(saved).toHaveBeenCalled());
    expect(backend.argsOf("create_supplier")).toEqual([
      {
        supplier: {
          id: null,
          name: "Central de Abastos",
          contact_name: null,
          contact_phone: "55 1234",
          visit_day: null,
          payment_terms: null,
          notes: null,
          is_active: true,
        },
      },
    ]);
  });

  it("a failed save shows the back end's text and stays open", async () => {
    backend.on("create_supplier", () => {
      throw "database is locked";
    });
    const saved = vi.fn();
    render(dialog({ supplierId: null, onSaved: saved }));
    fireEvent.change(nameField(), { target: { value: "Bimbo" } });
    await userEvent.click(screen.getByRole("button", { name: "Crear proveedor" }));
    expect(await screen.findByText("database is locked")).toBeInTheDocument();
    expect(saved).not.toHaveBeenCalled();
  });
});
