import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { FormDialog } from "./form-dialog";

function mount(props: { busy?: boolean; stayOpenWhileBusy?: boolean; error?: string }) {
  const onClose = vi.fn();
  const onSubmit = vi.fn();
  render(
    <FormDialog
      open
      onClose={onClose}
      title="Abrir caja"
      description="Registra el efectivo inicial"
      onSubmit={onSubmit}
      error={props.error ?? ""}
      busy={props.busy ?? false}
      stayOpenWhileBusy={props.stayOpenWhileBusy ?? false}
      submitText="Abrir caja"
      busyText="Abriendo..."
    >
      <input aria-label="Monto" />
    </FormDialog>,
  );
  return { onClose, onSubmit };
}

describe("the form dialog", () => {
  it("submits on Enter in a field", () => {
    const { onSubmit } = mount({});
    expect(screen.getByRole("button", { name: "Abrir caja" })).toBeEnabled();
    fireEvent.submit(screen.getByLabelText("Monto"));
    expect(onSubmit).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    { stayOpenWhileBusy: false, closes: true },
    { stayOpenWhileBusy: true, closes: false },
  ])(
    "while busy, staying open $stayOpenWhileBusy: closes $closes",
    ({ stayOpenWhileBusy, closes }) => {
      const { onClose, onSubmit } = mount({ busy: true, stayOpenWhileBusy });
      fireEvent.submit(screen.getByLabelText("Monto"));
      expect(onSubmit).not.toHaveBeenCalled();
      expect(screen.getByRole("button", { name: "Abriendo..." })).toBeDisabled();
      expect(screen.getByRole("button", { name: "Cancelar" }).hasAttribute("disabled")).toBe(
        !closes,
      );
      fireEvent.keyDown(screen.getByLabelText("Monto"), { key: "Escape" });
      expect(onClose.mock.calls.length > 0).toBe(closes);
    },
  );

  it("shows the error line with its text", () => {
    mount({ error: "Ingresa un monto valido" });
    expect(screen.getByRole("alert")).toHaveTextContent("Ingresa un monto valido");
  });
});
