import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { AppErrorBoundary } from "../shared/frame/app-error-boundary";
import { ConfirmProvider } from "../shared/confirm";
import { AppRoot } from "./app-root";
import { cancelAuthorization, sessionStore } from "../users/session";
import { CASHIER, OWNER } from "../users/test-users";

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

import { backend } from "../test/fake-backend";

let settings: Record<string, unknown> = {};

function mount() {
  return render(
    <AppErrorBoundary>
      <ConfirmProvider>
        <AppRoot />
      </ConfirmProvider>
    </AppErrorBoundary>,
  );
}

const view = () => screen.getByTestId("current-view").dataset.view;

beforeEach(() => {
  settings = { security_enabled: true, auto_lock_minutes: 0 };
  backend
    .on("get_store", () => ({
      id: 1,
      name: "Abarrotes Lupita",
      address: "",
      phone: "",
      owner_name: "",
    }))
    .on("get_settings", () => settings)
    .on("list_users", () => [OWNER, CASHIER])
    .on("get_open_session", () => ({
      id: 4,
      cashier_name: "Rosa",
      status: "open",
      opened_at: "2025-01-01 08:00:00",
    }))
    .on("verify_pin", (args) =>
      args.pin === "1234" ? OWNER : args.pin === "5678" ? CASHIER : null,
    )
    .on("require_permission", (args) => {
      if (args.pin === "1234") return OWNER;
      throw "PIN incorrecto";
    });
});
afterEach(() => {
  act(() => {
    cancelAuthorization();
    sessionStore.setUser(null);
  });
});

describe("the frame with user control on", () => {
  it("starts locked, signs in by PIN, shows the user and locks again", async () => {
    const user = userEvent.setup();
    mount();
    expect(await screen.findByTestId("lock-screen")).toBeInTheDocument();
    expect(screen.getByTestId("lock-store-name")).toHaveTextContent("Abarrotes Lupita");
    await user.keyboard("5678");
    expect(await screen.findByTestId("user-name")).toHaveTextContent("Rosa");
    expect(screen.getByTestId("user-role")).toHaveTextContent("Cajero");
    expect(view()).toBe("pos");
    await user.click(screen.getByRole("button", { name: "Cambiar de usuario" }));
    expect(await screen.findByTestId("lock-screen")).toBeInTheDocument();
    await user.keyboard("1234");
    expect(await screen.findByTestId("user-role")).toHaveTextContent("Dueño");
    await user.click(screen.getByRole("button", { name: "Bloquear" }));
    expect(await screen.findByTestId("lock-screen")).toBeInTheDocument();
  });

  it("a cashier without the permission meets the dialog; cancelling stays, an owner's PIN passes", async () => {
    const user = userEvent.setup();
    mount();
    await screen.findByTestId("lock-screen");
    await user.keyboard("5678");
    await screen.findByTestId("user-name");
    await user.keyboard("{Control>}5{/Control}");
    expect(await screen.findByText("Se necesita autorización")).toBeInTheDocument();
    expect(screen.getByText(/para ver los reportes\./)).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Cancelar" }));
    await waitFor(() => expect(screen.queryByText("Se necesita autorización")).toBeNull());
    expect(view()).toBe("pos");

    await user.click(screen.getByRole("button", { name: /Ajustes/ }));
    expect(await screen.findByText(/cambiar la configuración de la caja\./)).toBeInTheDocument();
    await user.keyboard("1234");
    await waitFor(() => expect(view()).toBe("settings"));
    // The owner authorised; the cashier is still the one signed in.
    expect(screen.getByTestId("user-name")).toHaveTextContent("Rosa");
  });

  it("guards the cash buttons", async () => {
    const user = userEvent.setup();
    mount();
    await screen.findByTestId("lock-screen");
    await user.keyboard("5678");
    await user.click(await screen.findByRole("button", { name: "Corte" }));
    expect(await screen.findByText(/para hacer el corte de caja\./)).toBeInTheDocument();
    await user.keyboard("{Escape}");
    await user.click(screen.getByRole("button", { name: "Entrada" }));
    expect(
      await screen.findByText(/para registrar entradas y retiros de efectivo\./),
    ).toBeInTheDocument();
  });

  it("with user control off there is no lock, no user area and no dialog", async () => {
    settings = { security_enabled: false };
    const user = userEvent.setup();
    mount();
    await screen.findByTestId("store-name");
    expect(screen.queryByTestId("user-area")).toBeNull();
    await user.keyboard("{Control>}7{/Control}");
    await waitFor(() => expect(view()).toBe("settings"));
    expect(screen.queryByText("Se necesita autorización")).toBeNull();
  });
});
