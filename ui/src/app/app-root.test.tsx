import { beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { AppErrorBoundary } from "../shared/frame/app-error-boundary";
import { ConfirmProvider } from "../shared/confirm";
import { AppRoot } from "./app-root";

// A plain stand-in for the back end: one answer (or failure) per command.
type Reply = { value: unknown } | { error: string };
const back = vi.hoisted(() => ({ replies: new Map<string, Reply>(), calls: [] as string[] }));

vi.mock("../shared/invoke", async (original) => ({
  ...(await original<typeof import("../shared/invoke")>()),
  invoke: (cmd: string) => {
    back.calls.push(cmd);
    const reply = back.replies.get(cmd);
    if (!reply) return Promise.reject(`Command ${cmd} not found`);
    return "error" in reply ? Promise.reject(reply.error) : Promise.resolve(reply.value);
  },
}));

const SHOP = { id: 1, name: "Abarrotes Lupita", address: "", phone: "", owner_name: "" };

function mount() {
  return render(
    <AppErrorBoundary>
      <ConfirmProvider>
        <AppRoot />
      </ConfirmProvider>
    </AppErrorBoundary>,
  );
}

beforeEach(() => {
  back.replies.clear();
  back.calls.length = 0;
});

describe("the start-up gate", () => {
  it.each<[string, Reply]>([
    ["no profile", { value: null }],
    ["a failed read", { error: "no such table: store" }],
  ])("shows the shop setup after %s, even with user control on", async (_case, store) => {
    back.replies.set("get_store", store);
    back.replies.set("get_settings", { value: { security_enabled: true } });
    mount();
    expect(await screen.findByText("Bienvenido a Kesto POS")).toBeInTheDocument();
  });

  it("opens the main layout on the point of sale with the shop's name", async () => {
    back.replies.set("get_store", { value: SHOP });
    back.replies.set("get_settings", { error: "database is locked" });
    back.replies.set("plugin:app|version", { value: "1.1.0" });
    mount();
    expect(await screen.findByTestId("store-name")).toHaveTextContent("Abarrotes Lupita");
    expect(screen.getByTestId("current-view")).toHaveAttribute("data-view", "pos");
    await waitFor(() => expect(screen.getByTestId("app-version")).toHaveTextContent("v1.1.0"));
    // get_open_session is not a command of this build: that reads as no open register.
    expect(await screen.findByText("Sin caja")).toBeInTheDocument();
    expect(back.calls).toContain("get_open_session");
    expect(screen.getByRole("button", { name: "Abrir caja" })).toBeDisabled();
  });

  it("offers to open the register when the read fails otherwise", async () => {
    back.replies.set("get_store", { value: SHOP });
    back.replies.set("get_settings", { value: {} });
    back.replies.set("get_open_session", { error: "database is locked" });
    mount();
    expect(await screen.findByText("Sin caja")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Abrir caja" })).toBeEnabled();
  });

  it("shows an open register with its cashier", async () => {
    back.replies.set("get_store", { value: SHOP });
    back.replies.set("get_settings", { value: {} });
    back.replies.set("get_open_session", {
      value: { id: 4, cashier_name: "Rosa", status: "open", opened_at: "2025-01-01 08:00:00" },
    });
    mount();
    expect(await screen.findByText("Caja abierta · Rosa")).toBeInTheDocument();
    for (const label of ["Entrada", "Retiro", "Corte"]) {
      expect(screen.getByRole("button", { name: label })).toBeInTheDocument();
    }
  });
});

describe("AppErrorBoundary", () => {
  it("shows the error screen after a rendering failure and starts again on Continuar", async () => {
    const user = userEvent.setup();
    let fail = true;
    function Fragile() {
      if (fail) throw new Error("boom");
      return <p>de vuelta</p>;
    }
    const quiet = vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(
      <AppErrorBoundary>
        <Fragile />
      </AppErrorBoundary>,
    );
    expect(screen.getByText("Algo salio mal")).toBeInTheDocument();
    expect(
      screen.getByText(
        "Ocurrio un error inesperado. Puedes intentar continuar; si el problema persiste, reinicia la aplicacion.",
      ),
    ).toBeInTheDocument();
    expect(quiet.mock.calls.some((args) => args[0] === "Unhandled error in Kesto POS:")).toBe(true);
    fail = false;
    await user.click(screen.getByRole("button", { name: "Continuar" }));
    expect(screen.getByText("de vuelta")).toBeInTheDocument();
    quiet.mockRestore();
  });
});
