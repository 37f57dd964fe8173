import { describe, expect, it } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ConfirmProvider, useConfirm, type ConfirmRequest } from "./confirm";

type Ask = (request: ConfirmRequest) => Promise<boolean>;

function setup() {
  let ask: Ask | undefined;
  function Grab() {
    ask = useConfirm();
    return null;
  }
  render(
    <ConfirmProvider>
      <Grab />
    </ConfirmProvider>,
  );
  return (request: ConfirmRequest) => {
    let promise!: Promise<boolean>;
    act(() => {
      promise = ask!(request);
    });
    return promise;
  };
}

describe("the confirm dialog", () => {
  it("offers Continuar and Cancelar by default, focused on confirm", async () => {
    const ask = setup();
    void ask({ titulo: "¿Borrar?" });
    const confirm = await screen.findByRole("button", { name: "Continuar" });
    expect(screen.getByRole("button", { name: "Cancelar" })).toBeInTheDocument();
    await waitFor(() => expect(confirm).toHaveFocus());
    expect(
      document.querySelector("[data-slot=dialog-content] [data-slot=dialog-close]"),
    ).toBeNull();
  });

  it.each([
    [
      "the confirm button",
      true,
      (u: ReturnType<typeof userEvent.setup>) =>
        u.click(screen.getByRole("button", { name: "Sí, cerrar" })),
    ],
    [
      "the cancel button",
      false,
      (u: ReturnType<typeof userEvent.setup>) =>
        u.click(screen.getByRole("button", { name: "No" })),
    ],
    ["Escape", false, (u: ReturnType<typeof userEvent.setup>) => u.keyboard("{Escape}")],
  ])("settles through %s with %s and closes", async (_how, expected, act) => {
    const user = userEvent.setup();
    const ask = setup();
    const answer = ask({
      titulo: "¿Cerrar la caja?",
      detalle: "Se hará el corte.",
      confirmar: "Sí, cerrar",
      cancelar: "No",
    });
    await screen.findByText("Se hará el corte.");
    await act(user);
    await expect(answer).resolves.toBe(expected);
    await waitFor(() => expect(screen.queryByText("¿Cerrar la caja?")).toBeNull());
  });

  it("uses the destructive style when asked", async () => {
    const ask = setup();
    void ask({ titulo: "¿Desactivar?", confirmar: "Desactivar", destructivo: true });
    const button = await screen.findByRole("button", { name: "Desactivar" });
    expect(button).toHaveAttribute("data-variant", "destructive");
  });

  it("settles an open request as cancelled when a second one comes", async () => {
    const user = userEvent.setup();
    const ask = setup();
    const first = ask({ titulo: "Primera" });
    await screen.findByText("Primera");
    const second = ask({ titulo: "Segunda" });
    await expect(first).resolves.toBe(false);
    await screen.findByText("Segunda");
    expect(screen.queryByText("Primera")).toBeNull();
    await user.click(screen.getByRole("button", { name: "Continuar" }));
    await expect(second).resolves.toBe(true);
  });

  it("refuses to work outside its provider", () => {
    function Lonely() {
      useConfirm();
      return null;
    }
    const spy = console.error;
    console.error = () => undefined;
    try {
      expect(() => render(<Lonely />)).toThrow("useConfirm necesita <ConfirmProvider> por encima.");
    } finally {
      console.error = spy;
    }
  });
});
