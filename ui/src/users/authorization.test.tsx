import * as React from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { settingsStore } from "../shared/settings/settings-store";
import { requestAuthorization } from "./access";
import { AuthorizationDialog } from "./authorization-dialog";
import { LockScreen } from "./lock-screen";
import { PinPad } from "./pin-pad";
import { cancelAuthorization, sessionStore } from "./session";
import { CASHIER, OWNER, makeUser } from "./test-users";
import { PIN_LOCKED_OUT } from "./users-api";

import { backend, type Args } from "../test/fake-backend";

// The back end as a table: each PIN stands for a user (or a refusal).
let pins = new Map<string, unknown>();
let listFails = false;
let users: unknown[] = [];

function byPin(args: Args) {
  const answer = pins.get(String(args.pin)) as
    { role: string; name: string } | { error: string } | undefined;
  if (answer && "error" in answer) throw answer.error;
  return answer;
}

function answerAsTable() {
  backend
    .on("get_settings", () => ({ security_enabled: true }))
    .on("list_users", () => {
      if (listFails) throw "database is locked";
      return users;
    })
    .on("verify_pin", (args) => byPin(args) ?? null)
    .on("require_permission", (args) => {
      const answer = byPin(args);
      if (!answer) throw "PIN incorrecto";
      const flag = args.permission as string;
      if (answer.role === "owner" || (answer as Record<string, unknown>)[flag] === true)
        return answer;
      throw `${answer.name} no tiene permiso para esto`;
    });
}

const MANAGER = makeUser(5, "Toño", "cashier", ["can_view_reports"]);

beforeEach(async () => {
  pins = new Map<string, unknown>([
    ["1234", OWNER],
    ["5678", CASHIER],
    ["246800", MANAGER],
  ]);
  listFails = false;
  users = [OWNER, CASHIER];
  answerAsTable();
  await settingsStore.load();
});
afterEach(() => {
  act(() => {
    cancelAuthorization();
    sessionStore.setUser(null);
  });
});

async function typeDigits(user: ReturnType<typeof userEvent.setup>, digits: string) {
  for (const d of digits) await user.keyboard(d);
}

function ask(key: Parameters<typeof requestAuthorization>[0]) {
  let outcome: { user?: unknown; error?: string } | null = null;
  const promise = requestAuthorization(key).then(
    (user) => (outcome = { user }),
    (e: Error) => (outcome = { error: e.message }),
  );
  return { promise, outcome: () => outcome };
}

describe("the authorisation dialog", () => {
  it("says what the PIN is for, and an owner's PIN opens an owner-only action", async () => {
    const user = userEvent.setup();
    sessionStore.setUser(CASHIER);
    render(<AuthorizationDialog />);
    const req = act(() => ask("owner"));
    const { outcome } = await req;
    expect(await screen.findByText("Se necesita autorización")).toBeInTheDocument();
    expect(
      screen.getByText(
        "Pide a un encargado que teclee su PIN para cambiar la configuración de la caja.",
      ),
    ).toBeInTheDocument();
    await typeDigits(user, "1234");
    await waitFor(() => expect(outcome()).toEqual({ user: OWNER }));
    expect(screen.queryByText("Se necesita autorización")).not.toBeInTheDocument();
    expect(sessionStore.user).toBe(CASHIER);
    expect(backend.argsOf("verify_pin")).toEqual([{ pin: "1234" }]);
  });

  it.each<[string, "owner" | "can_view_reports", string, boolean]>([
    ["a cashier's own PIN is not an owner's", "owner", "5678", false],
    ["a flag held by the typist", "can_view_reports", "246800", true],
    ["a flag not held by the typist", "can_view_reports", "5678", false],
    ["an owner passes any flag", "can_view_reports", "1234", true],
  ])("%s", async (_case, key, pin, passes) => {
    const user = userEvent.setup();
    sessionStore.setUser(CASHIER);
    render(<AuthorizationDialog />);
    const { outcome } = await act(() => ask(key));
    await screen.findByText("Se necesita autorización");
    await typeDigits(user, pin);
    if (passes) {
      await waitFor(() => expect(outcome()?.user).toBeTruthy());
    } else {
      // Silent until eight digits are typed.
      await waitFor(() => expect(backend.calls.length).toBeGreaterThan(1));
      expect(screen.getByRole("alert")).toHaveTextContent("");
      await typeDigits(user, "0000".slice(0, 8 - pin.length));
      await waitFor(() =>
        expect(screen.getByRole("alert")).toHaveTextContent(
          "PIN incorrecto o sin permiso para esto",
        ),
      );
      expect(screen.getByTestId("pin-dots")).toHaveAttribute("data-typed", "0");
      expect(outcome()).toBeNull();
    }
    if (key !== "owner")
      expect(backend.argsOf("require_permission")[0]).toMatchObject({
        permission: "can_view_reports",
      });
  });

  it.each([
    ["Escape, with digits typed", "{Escape}", "12"],
    ["Escape, with nothing typed", "{Escape}", ""],
    ["the button", "cancel", "3"],
  ])("closing by %s rejects the request", async (_case, how, digits) => {
    const user = userEvent.setup();
    sessionStore.setUser(CASHIER);
    render(<AuthorizationDialog />);
    const { outcome } = await act(() => ask("can_close_register"));
    await screen.findByText(/hacer el corte de caja/);
    await typeDigits(user, digits);
    if (how === "cancel") await user.click(screen.getByRole("button", { name: "Cancelar" }));
    else await user.keyboard(how);
    await waitFor(() => expect(outcome()).toEqual({ error: "Autorización cancelada" }));
    expect(screen.queryByText("Se necesita autorización")).not.toBeInTheDocument();
  });

  it("shows the back end's lock-out at once", async () => {
    pins.set("9999", { error: PIN_LOCKED_OUT });
    const user = userEvent.setup();
    sessionStore.setUser(CASHIER);
    render(<AuthorizationDialog />);
    await act(() => ask("can_cancel_sale"));
    await screen.findByText(/cancelar una venta/);
    await typeDigits(user, "9999");
    await waitFor(() => expect(screen.getByRole("alert")).toHaveTextContent(PIN_LOCKED_OUT));
  });

  it("starts each request from an empty pad", async () => {
    const user = userEvent.setup();
    sessionStore.setUser(CASHIER);
    render(<AuthorizationDialog />);
    await act(() => ask("can_cancel_sale"));
    await screen.findByText(/cancelar una venta/);
    await typeDigits(user, "42");
    expect(screen.getByTestId("pin-dots")).toHaveAttribute("data-typed", "2");
    await act(() => {
      cancelAuthorization();
    });
    await act(() => ask("can_give_credit"));
    await screen.findByText(/vender a fiado y registrar abonos/);
    expect(screen.getByTestId("pin-dots")).toHaveAttribute("data-typed", "0");
  });
});

function PadHarness({ disabled = false }: { disabled?: boolean }) {
  const [pin, setPin] = React.useState("");
  return <PinPad value={pin} onChange={setPin} disabled={disabled} />;
}

describe("the PIN pad", () => {
  it("takes no keys and no clicks while disabled", async () => {
    const user = userEvent.setup();
    render(<PadHarness disabled />);
    await user.keyboard("12");
    expect(screen.getByTestId("pin-dots")).toHaveAttribute("data-typed", "0");
    expect(screen.getByRole("button", { name: "1" })).toBeDisabled();
  });

  it.each<[string, string, number]>([
    ["digits from the keyboard", "135", 3],
    ["Backspace deletes the last", "135{Backspace}", 2],
    ["Escape clears", "1357{Escape}", 0],
    ["no more than eight", "123456789", 8],
    ["Ctrl with a digit is not typed", "{Control>}3{/Control}", 0],
  ])("%s", async (_case, keys, typed) => {
    const user = userEvent.setup();
    render(<PadHarness />);
    await user.keyboard(keys);
    expect(screen.getByTestId("pin-dots")).toHaveAttribute("data-typed", String(typed));
  });

  it("its buttons type, delete one and clear", async () => {
    const user = userEvent.setup();
    render(<PadHarness />);
    const dots = screen.getByTestId("pin-dots");
    expect(screen.getByRole("button", { name: "Limpiar" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Borrar el último dígito" })).toBeDisabled();
    await user.click(screen.getByRole("button", { name: "7" }));
    await user.click(screen.getByRole("button", { name: "0" }));
    expect(dots).toHaveAttribute("data-typed", "2");
    await user.click(screen.getByRole("button", { name: "Borrar el último dígito" }));
    expect(dots).toHaveAttribute("data-typed", "1");
    await user.click(screen.getByRole("button", { name: "Limpiar" }));
    expect(dots).toHaveAttribute("data-typed", "0");
  });
});

describe("the lock screen", () => {
  it("shows the shop, the active users with owners marked, and signs in by PIN", async () => {
    users = [OWNER, CASHIER, makeUser(9, "Beto", "cashier", [], { is_active: false })];
    const onUnlocked = vi.fn();
    const user = userEvent.setup();
    render(<LockScreen storeName="Abarrotes Lupita" onUnlocked={onUnlocked} />);
    expect(screen.getByText("Abarrotes Lupita")).toBeInTheDocument();
    expect(screen.getByText("Teclea tu PIN para entrar")).toBeInTheDocument();
    const tags = await screen.findByTestId("lock-users");
    expect(tags).toHaveTextContent("Lupedueño");
    expect(tags).toHaveTextContent("Rosa");
    expect(tags).not.toHaveTextContent("Beto");
    expect(screen.getByText("Usuarios de esta tienda")).toBeInTheDocument();
    expect(backend.calls).toContainEqual(["list_users", { includeInactive: false }]);
    await typeDigits(user, "5678");
    await waitFor(() => expect(onUnlocked).toHaveBeenCalledWith(CASHIER));
  });

  it("names the program when the shop has no name, and hides the tags when the list fails", async () => {
    listFails = true;
    render(<LockScreen storeName="" onUnlocked={() => undefined} />);
    expect(screen.getByText("Kesto POS", { selector: "h1" })).toBeInTheDocument();
    await waitFor(() => expect(backend.calls.some(([c]) => c === "list_users")).toBe(true));
    expect(screen.queryByText("Usuarios de esta tienda")).not.toBeInTheDocument();
  });

  it("says PIN incorrecto after eight wrong digits", async () => {
    const user = userEvent.setup();
    render(<LockScreen storeName="X" onUnlocked={() => undefined} />);
    await typeDigits(user, "99990000");
    await waitFor(() => expect(screen.getByRole("alert")).toHaveTextContent("PIN incorrecto"));
    expect(screen.getByTestId("pin-dots")).toHaveAttribute("data-typed", "0");
  });
});
