import { describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { StoreSetupScreen } from "./store-setup-screen";
import { restoredMessage } from "./shop-api";

import { backend } from "../test/fake-backend";

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("restoredMessage", () => {
  it.each([
    [{ restored: 1, from_terminal: null }, "Se restauraron 1 producto."],
    [{ restored: 0, from_terminal: null }, "Se restauraron 0 productos."],
    [{ restored: 3, from_terminal: "" }, "Se restauraron 3 productos."],
    [
      { restored: 3, from_terminal: "Caja 2" },
      'Se restauraron 3 productos del respaldo de "Caja 2".',
    ],
  ])("%o -> %s", (result, text) => {
    expect(restoredMessage({ last_sync_at: null, ...result })).toBe(text);
  });
});

describe("StoreSetupScreen", () => {
  it("refuses a blank name and sends nothing", async () => {
    const user = userEvent.setup();
    render(<StoreSetupScreen onComplete={vi.fn()} />);
    await user.type(screen.getByLabelText("Nombre de la tienda *"), "   ");
    await user.click(screen.getByRole("button", { name: "Comenzar a usar Kesto POS" }));
    expect(screen.getByRole("alert")).toHaveTextContent("El nombre de la tienda es obligatorio");
    expect(backend.calls).toEqual([]);
  });

  it("sends the texts as typed and enters the program", async () => {
    const user = userEvent.setup();
    const onComplete = vi.fn();
    backend.on("save_store", () => ({ id: 1 }));
    render(<StoreSetupScreen onComplete={onComplete} />);
    await user.type(screen.getByLabelText("Nombre de la tienda *"), " La Esquina ");
    await user.type(screen.getByLabelText("Telefono"), "555");
    await user.click(screen.getByRole("button", { name: "Comenzar a usar Kesto POS" }));
    await waitFor(() => expect(onComplete).toHaveBeenCalledTimes(1));
    expect(backend.calls).toEqual([
      [
        "save_store",
        { store: { name: " La Esquina ", address: "", phone: "555", owner_name: "" } },
      ],
    ]);
  });

  it("shows a failed save under the form and stays there", async () => {
    const user = userEvent.setup();
    const onComplete = vi.fn();
    backend.on("save_store", () => {
      throw "database is locked";
    });
    render(<StoreSetupScreen onComplete={onComplete} />);
    await user.type(screen.getByLabelText("Nombre de la tienda *"), "La Esquina");
    await user.click(screen.getByRole("button", { name: "Comenzar a usar Kesto POS" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("database is locked");
    expect(screen.getByRole("button", { name: "Comenzar a usar Kesto POS" })).toBeEnabled();
    expect(onComplete).not.toHaveBeenCalled();
  });

  it("with the restore box, reads as restoring while saving and shows a failed restore with its text", async () => {
    const user = userEvent.setup();
    const onComplete = vi.fn();
    const save = deferred<unknown>();
    const restore = deferred<unknown>();
    backend.on("save_store", () => save.promise).on("restore_catalog", () => restore.promise);
    render(<StoreSetupScreen onComplete={onComplete} />);
    await user.type(screen.getByLabelText("Nombre de la tienda *"), "La Esquina");
    await user.click(screen.getByRole("checkbox", { name: /Ya usaba Kesto en otra computadora/ }));
    await user.click(screen.getByRole("button", { name: "Comenzar a usar Kesto POS" }));
    expect(screen.getByRole("button", { name: "Restaurando tu catálogo..." })).toBeDisabled();
    save.resolve({ id: 1 });
    await waitFor(() => expect(backend.calls.at(-1)).toEqual(["restore_catalog", {}]));
    restore.reject("El servidor no contestó a tiempo");
    expect(await screen.findByText("No se pudo restaurar")).toBeInTheDocument();
    expect(screen.getByTestId("restore-error")).toHaveTextContent(
      "El servidor no contestó a tiempo",
    );
    expect(screen.getByText(/Tu tienda ya quedó creada/)).toHaveTextContent(
      "Tu tienda ya quedó creada, así que puedes entrar y trabajar normal. Para volver a intentarlo, ve a Ajustes → Respaldo y usa «Restaurar catálogo».",
    );
    expect(onComplete).not.toHaveBeenCalled();
    await user.click(screen.getByRole("button", { name: "Comenzar a usar Kesto POS" }));
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  it("shows a successful restore with its count", async () => {
    const user = userEvent.setup();
    backend
      .on("save_store", () => ({ id: 1 }))
      .on("restore_catalog", () => ({
        restored: 12,
        from_terminal: "Mostrador",
        last_sync_at: null,
      }));
    render(<StoreSetupScreen onComplete={vi.fn()} />);
    await user.type(screen.getByLabelText("Nombre de la tienda *"), "La Esquina");
    await user.click(screen.getByRole("checkbox"));
    await user.click(screen.getByRole("button", { name: "Comenzar a usar Kesto POS" }));
    expect(await screen.findByText("Tu catálogo volvió")).toBeInTheDocument();
    expect(
      screen.getByText('Se restauraron 12 productos del respaldo de "Mostrador".'),
    ).toBeInTheDocument();
  });
});
