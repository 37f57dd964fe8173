import { afterEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { toast } from "sonner";
import { ConfirmProvider } from "../shared/confirm";
import { Toaster } from "../shared/toaster";
import { CategoriesDialog } from "./categories-dialog";
import type { Category } from "./catalog-api";

import { backend } from "../test/fake-backend";

afterEach(() => toast.dismiss());

const CATEGORIES: Category[] = [
  { id: 1, name: "Abarrotes" },
  { id: 2, name: "Bebidas" },
];

function mount(categories = CATEGORIES) {
  const onChanged = vi.fn();
  render(
    <ConfirmProvider>
      <CategoriesDialog
        open
        onClose={() => undefined}
        categories={categories}
        onChanged={onChanged}
      />
      <Toaster />
    </ConfirmProvider>,
  );
  return onChanged;
}

const rowOf = (id: number) => document.querySelector<HTMLElement>(`[data-category="${id}"]`)!;

describe("the categories dialog", () => {
  it("with no categories says so", () => {
    mount([]);
    expect(screen.getByText("No hay categorias")).toBeInTheDocument();
  });

  it("adds a category trimmed; blanks alone leave 'Agregar' off", async () => {
    backend.on("create_category", ({ name }) => ({ id: 3, name }));
    const onChanged = mount();
    const field = screen.getByPlaceholderText("Nueva categoria...");
    fireEvent.change(field, { target: { value: "   " } });
    expect(screen.getByRole("button", { name: "Agregar" })).toBeDisabled();
    fireEvent.keyDown(field, { key: "Enter" });
    expect(backend.calls).toEqual([]);

    fireEvent.change(field, { target: { value: "  Dulces  " } });
    await userEvent.click(screen.getByRole("button", { name: "Agregar" }));
    expect(await screen.findByText("Categoria creada")).toBeInTheDocument();
    expect(backend.argsOf("create_category")).toEqual([{ name: "Dulces" }]);
    expect(onChanged).toHaveBeenCalledTimes(1);
    expect(field).toHaveValue("");
  });

  it("a refused name is shown as the back end words it, and the text stays", async () => {
    backend.on("create_category", () => {
      throw "Ya existe una categoria con ese nombre";
    });
    const onChanged = mount();
    const field = screen.getByPlaceholderText("Nueva categoria...");
    fireEvent.change(field, { target: { value: "Bebidas" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(await screen.findByText("Ya existe una categoria con ese nombre")).toBeInTheDocument();
    expect(field).toHaveValue("Bebidas");
    expect(onChanged).not.toHaveBeenCalled();
  });

  it("renames in place; a taken name keeps the row in rename mode with what was typed", async () => {
    let taken = true;
    backend.on("update_category", () => {
      if (taken) throw "Ya existe una categoria con ese nombre";
      return null;
    });
    const onChanged = mount();
    await userEvent.click(within(rowOf(2)).getByRole("button", { name: "Renombrar Bebidas" }));
    const field = within(rowOf(2)).getByRole("textbox");
    expect(field).toHaveValue("Bebidas");
    expect(field).toHaveFocus();

    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(backend.calls).toEqual([]);

    fireEvent.change(field, { target: { value: " Abarrotes " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(await screen.findByText("Ya existe una categoria con ese nombre")).toBeInTheDocument();
    expect(within(rowOf(2)).getByRole("textbox")).toHaveValue(" Abarrotes ");

    taken = false;
    fireEvent.change(field, { target: { value: " Refrescos " } });
    await userEvent.click(within(rowOf(2)).getByRole("button", { name: "Guardar nombre" }));
    expect(await screen.findByText("Categoria actualizada")).toBeInTheDocument();
    expect(backend.argsOf("update_category")).toEqual([
      { id: 2, name: "Abarrotes" },
      { id: 2, name: "Refrescos" },
    ]);
    expect(within(rowOf(2)).queryByRole("textbox")).toBeNull();
    expect(onChanged).toHaveBeenCalledTimes(1);
  });

  it("Escape leaves the rename without saving and the dialog stays", async () => {
    mount();
    await userEvent.click(within(rowOf(1)).getByRole("button", { name: "Renombrar Abarrotes" }));
    await userEvent.keyboard("{Escape}");
    expect(within(rowOf(1)).queryByRole("textbox")).toBeNull();
    expect(screen.getByTestId("categories-dialog")).toBeInTheDocument();
    expect(backend.calls).toEqual([]);
  });

  it("deleting asks first; cancelling sends nothing, confirming deletes", async () => {
    backend.on("delete_category", () => null);
    const onChanged = mount();
    await userEvent.click(within(rowOf(2)).getByRole("button", { name: "Eliminar Bebidas" }));
    expect(await screen.findByText('¿Eliminar la categoría "Bebidas"?')).toBeInTheDocument();
    expect(
      screen.getByText(
        "Los productos que la usan se quedan sin categoría. No se borra ningún producto.",
      ),
    ).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    await waitFor(() => expect(screen.queryByText('¿Eliminar la categoría "Bebidas"?')).toBeNull());
    expect(backend.calls).toEqual([]);

    await userEvent.click(within(rowOf(2)).getByRole("button", { name: "Eliminar Bebidas" }));
    await userEvent.click(await screen.findByRole("button", { name: "Eliminar categoría" }));
    expect(await screen.findByText("Categoria eliminada")).toBeInTheDocument();
    expect(backend.argsOf("delete_category")).toEqual([{ id: 2 }]);
    expect(onChanged).toHaveBeenCalledTimes(1);
  });
});
