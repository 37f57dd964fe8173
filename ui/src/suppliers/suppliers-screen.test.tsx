import { afterEach, describe, expect, it } from "vitest";
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { toast } from "sonner";
import { Toaster } from "../shared/toaster";
import { ConfirmProvider } from "../shared/confirm";
import { SuppliersScreen } from "./suppliers-screen";
import { backend } from "../test/fake-backend";
import type { SupplierListItem } from "./suppliers-api";

afterEach(() => act(() => void toast.dismiss()));

function row(id: number, name: string, more: Partial<SupplierListItem> = {}): SupplierListItem {
  return {
    id,
    name,
    contact_phone: null,
    visit_day: null,
    payment_terms: null,
    pending_amount: 0,
    is_active: true,
    ...more,
  };
}

let stored: SupplierListItem[] = [];

function mount() {
  backend
    .on("list_suppliers", (args) => stored.filter((s) => args.includeInactive || s.is_active))
    .on("delete_supplier", (args) => {
      stored = stored.map((s) => (s.id === args.id ? { ...s, is_active: false } : s));
      return null;
    });
  render(
    <ConfirmProvider>
      <SuppliersScreen />
      <Toaster />
    </ConfirmProvider>,
  );
}

const rowOf = (id: number) => document.querySelector(`[data-supplier="${id}"]`) as HTMLElement;

describe("the suppliers view", () => {
  it("shows visits, terms and what is owed, and filters by name as typed", async () => {
    stored = [
      row(1, "Bimbo", { visit_day: '{"type":"weekly","days":[1,4]}', pending_amount: 12.5 }),
      row(2, "Lala", { visit_day: "los martes", payment_terms: "Contado", contact_phone: "55 1" }),
    ];
    mount();
    await waitFor(() => expect(rowOf(1)).not.toBeNull());
    expect(backend.argsOf("list_suppliers")).toEqual([{ includeInactive: false }]);
    expect(rowOf(1)).toHaveTextContent("Bimbo—Lunes y Jueves—$12.50");
    expect(rowOf(2)).toHaveTextContent("Lala55 1los martesContado$0.00");
    await userEvent.type(screen.getByPlaceholderText("Buscar proveedor..."), "LA");
    expect(rowOf(1)).toBeNull();
    expect(rowOf(2)).not.toBeNull();
    await userEvent.type(screen.getByPlaceholderText("Buscar proveedor..."), "x");
    expect(screen.getByText("No hay proveedores registrados")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Registrar primer proveedor" })).toBeInTheDocument();
  });

  it("deactivating asks first; shown again with the inactive ones, it can be reactivated", async () => {
    stored = [row(1, "Bimbo")];
    mount();
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Acciones de Bimbo" }));
    await user.click(await screen.findByRole("menuitem", { name: "Desactivar" }));
    expect(await screen.findByText('¿Desactivar a "Bimbo"?')).toBeInTheDocument();
    expect(
      screen.getByText(
        'Deja de aparecer al registrar compras. Puedes reactivarlo después desde "Mostrar inactivos"; no se borra su historial.',
      ),
    ).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Desactivar proveedor" }));
    expect(await screen.findByText("Proveedor desactivado")).toBeInTheDocument();
    expect(backend.argsOf("delete_supplier")).toEqual([{ id: 1 }]);
    await waitFor(() => expect(rowOf(1)).toBeNull());

    await user.click(screen.getByRole("button", { name: "Mostrar inactivos" }));
    await waitFor(() => expect(rowOf(1)).not.toBeNull());
    expect(within(rowOf(1)).getByText("Inactivo")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Ocultar inactivos" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );
    await user.click(screen.getByRole("button", { name: "Acciones de Bimbo" }));
    expect(await screen.findByRole("menuitem", { name: "Reactivar" })).toBeInTheDocument();
  });

  it("a list that cannot be read says so", async () => {
    backend.on("list_suppliers", () => {
      throw "database is locked";
    });
    render(
      <ConfirmProvider>
        <SuppliersScreen />
        <Toaster />
      </ConfirmProvider>,
    );
    expect(await screen.findByText("Error al cargar proveedores")).toBeInTheDocument();
  });
});
