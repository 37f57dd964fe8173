import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ConfirmProvider } from "../shared/confirm";
import { settingsStore } from "../shared/settings/settings-store";
import { Toaster } from "../shared/toaster";
import { AuthorizationDialog } from "./authorization-dialog";
import { cancelAuthorization, sessionStore } from "./session";
import { CASHIER, OWNER, makeUser } from "./test-users";
import { OWNER_PIN_NEEDED, type AppUser } from "./users-api";
import { hasActiveOwnerWithPin, parseAutoLockMinutes, UsersPanel } from "./users-panel";
import { prepareUserInput, PIN_LENGTH_MESSAGE } from "./user-form-dialog";
import { checkNewPin } from "./set-pin-dialog";
import { EMPTY_USER_INPUT } from "./permissions";

// Radix's switch measures itself; jsdom has no ResizeObserver.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

import { backend } from "../test/fake-backend";

let stored: Record<string, unknown>;
let users: AppUser[];

beforeEach(async () => {
  stored = { security_enabled: false, auto_lock_minutes: 0 };
  users = [OWNER, CASHIER];
  backend
    .on("get_settings", () => ({ ...stored }))
    .on("update_settings", (a) => {
      stored = { ...(a.settings as object) };
      return null;
    })
    .on("list_users", () => users);
  await settingsStore.load();
});
afterEach(() => {
  act(() => {
    cancelAuthorization();
    sessionStore.setUser(null);
  });
});

function mount() {
  return render(
    <ConfirmProvider>
      <UsersPanel />
      <AuthorizationDialog />
      <Toaster />
    </ConfirmProvider>,
  );
}

const owner2NoPin = makeUser(7, "Chelo", "owner", [], { has_pin: false });
const inactiveOwner = makeUser(8, "Don Beto", "owner", [], { is_active: false });

describe("whether user control may be switched on", () => {
  it.each<[string, AppUser[], boolean]>([
    ["no user", [], false],
    ["only cashiers", [CASHIER], false],
    ["an owner without a PIN", [owner2NoPin, CASHIER], false],
    ["only an inactive owner with a PIN", [inactiveOwner], false],
    ["an active owner with a PIN", [owner2NoPin, OWNER], true],
  ])("%s", async (_case, list, allowed) => {
    expect(hasActiveOwnerWithPin(list)).toBe(allowed);
    users = list;
    mount();
    const toggle = await screen.findByTestId("security-switch");
    await waitFor(() =>
      expect(screen.queryAllByRole("row").length > 0 || list.length === 0).toBe(true),
    );
    expect(toggle).toHaveProperty("disabled", !allowed);
    if (allowed) expect(screen.queryByTestId("owner-note")).not.toBeInTheDocument();
    else
      expect(await screen.findByTestId("owner-note")).toHaveTextContent(
        "Primero da de alta al menos un dueño con PIN. Sin eso, encender el control dejaría la caja cerrada sin quién la abra.",
      );
  });
});

describe("switching user control", () => {
  it("on asks first; cancelling leaves it off, confirming saves it and signs nobody in", async () => {
    const user = userEvent.setup();
    mount();
    const toggle = await screen.findByTestId("security-switch");
    await waitFor(() => expect(toggle).toBeEnabled());
    await user.click(toggle);
    expect(await screen.findByText("¿Encender el control de usuarios?")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Cancelar" }));
    expect(stored.security_enabled).toBe(false);
    await user.click(toggle);
    await user.click(await screen.findByRole("button", { name: "Encender" }));
    await waitFor(() => expect(stored.security_enabled).toBe(true));
    expect(sessionStore.locked).toBe(true);
    expect(await screen.findByText("Control de usuarios encendido")).toBeInTheDocument();
  });

  it("off asks nothing and signs the user out", async () => {
    stored.security_enabled = true;
    await settingsStore.load();
    sessionStore.setUser(OWNER);
    const user = userEvent.setup();
    mount();
    await user.click(await screen.findByTestId("security-switch"));
    await waitFor(() => expect(stored.security_enabled).toBe(false));
    expect(sessionStore.user).toBeNull();
    expect(await screen.findByText("Control de usuarios apagado")).toBeInTheDocument();
  });

  it("off, refused for want of an owner's PIN: asks for it and tries again", async () => {
    stored.security_enabled = true;
    await settingsStore.load();
    sessionStore.setUser(OWNER);
    let pinSeen = false;
    backend.on("update_settings", (a) => {
      if (!pinSeen) throw OWNER_PIN_NEEDED;
      stored = { ...(a.settings as object) };
      return null;
    });
    backend.on("verify_pin", (a) => {
      pinSeen = a.pin === "1234";
      return pinSeen ? OWNER : null;
    });
    const user = userEvent.setup();
    mount();
    await user.click(await screen.findByTestId("security-switch"));
    expect(
      await screen.findByText(
        "Pide a un encargado que teclee su PIN para cambiar la configuración de la caja.",
      ),
    ).toBeInTheDocument();
    await user.keyboard("1234");
    await waitFor(() => expect(stored.security_enabled).toBe(false));
    expect(backend.argsOf("update_settings")).toHaveLength(2);
    expect(sessionStore.user).toBeNull();
  });

  it("a failed save says so and changes nothing", async () => {
    backend.on("update_settings", () => {
      throw "disk I/O error";
    });
    const user = userEvent.setup();
    mount();
    const toggle = await screen.findByTestId("security-switch");
    await waitFor(() => expect(toggle).toBeEnabled());
    await user.click(toggle);
    await user.click(await screen.findByRole("button", { name: "Encender" }));
    expect(await screen.findByText("Error: disk I/O error")).toBeInTheDocument();
    expect(settingsStore.current.security_enabled).toBe(false);
  });
});

describe("the automatic lock", () => {
  it.each([
    ["2.7", 2],
    ["-3", 0],
    ["abc", 0],
    ["", 0],
    ["15", 15],
    ["2,9", 2],
  ])("%j is saved as %i", (text, minutes) => {
    expect(parseAutoLockMinutes(text)).toBe(minutes);
  });

  it("is offered only with user control on, and saved whole", async () => {
    stored = { security_enabled: true, auto_lock_minutes: 5 };
    await settingsStore.load();
    const user = userEvent.setup();
    mount();
    const field = await screen.findByLabelText("Bloquear sola después de (minutos)");
    expect(field).toHaveValue(5);
    await user.clear(field);
    await user.type(field, "2.7");
    await user.click(screen.getByRole("button", { name: "Guardar" }));
    await waitFor(() => expect(stored.auto_lock_minutes).toBe(2));
    expect(field).toHaveValue(2);
    expect(await screen.findByText("Bloqueo automático guardado")).toBeInTheDocument();
  });
});

describe("the users table", () => {
  it("shows name, role, PIN state and what each may do", async () => {
    users = [
      OWNER,
      makeUser(3, "Rosa", "cashier", ["can_view_reports", "can_discount"]),
      makeUser(4, "Pepe", "cashier", [], { has_pin: false }),
      makeUser(5, "Beto", "cashier", [], { is_active: false }),
    ];
    mount();
    const row = async (name: string) =>
      within((await screen.findByText(name)).closest("tr") as HTMLElement);
    expect((await row("Lupe")).getByText("Dueño")).toBeInTheDocument();
    expect((await row("Lupe")).getByText("Todo")).toBeInTheDocument();
    expect((await row("Lupe")).getByText("Puesto")).toBeInTheDocument();
    // Chips in the permissions' own order, not the flags'.
    expect(
      (await row("Rosa")).getAllByText(/descuentos|reportes/).map((e) => e.textContent),
    ).toEqual(["descuentos", "reportes"]);
    expect((await row("Pepe")).getByText("Solo vender")).toBeInTheDocument();
    expect((await row("Pepe")).getByText("Sin PIN")).toBeInTheDocument();
    expect((await row("Beto")).getByText("Inactivo")).toBeInTheDocument();
    expect(backend.calls).toContainEqual(["list_users", { includeInactive: true }]);
  });

  it("offers the owner's first sign-up when there is nobody", async () => {
    users = [];
    const user = userEvent.setup();
    mount();
    expect(await screen.findByText("Todavía no hay usuarios.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Dar de alta al dueño" }));
    expect(await screen.findByText("Nuevo usuario", { selector: "h2" })).toBeInTheDocument();
  });

  it("deactivating the last owner shows the refusal and the row stays", async () => {
    backend.on("set_user_active", () => {
      throw "Debe quedar al menos un dueño activo";
    });
    const user = userEvent.setup();
    mount();
    await user.click(await screen.findByRole("button", { name: "Acciones de Lupe" }));
    await user.click(await screen.findByRole("menuitem", { name: "Desactivar" }));
    expect(
      await screen.findByText("Error: Debe quedar al menos un dueño activo"),
    ).toBeInTheDocument();
    expect(screen.queryByText("Inactivo")).not.toBeInTheDocument();
  });

  it("reactivating reads the list again", async () => {
    users = [OWNER, makeUser(5, "Beto", "cashier", [], { is_active: false })];
    backend.on("set_user_active", (a) => {
      users = users.map((u) => (u.id === a.id ? { ...u, is_active: a.active as boolean } : u));
      return null;
    });
    const user = userEvent.setup();
    mount();
    await user.click(await screen.findByRole("button", { name: "Acciones de Beto" }));
    await user.click(await screen.findByRole("menuitem", { name: "Reactivar" }));
    expect(await screen.findByText("Usuario reactivado")).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByText("Inactivo")).not.toBeInTheDocument());
    expect(backend.calls).toContainEqual(["set_user_active", { id: 5, active: true }]);
  });

  it("a failed read says so", async () => {
    backend.on("list_users", () => {
      throw "database is locked";
    });
    mount();
    expect(await screen.findByText("Error al cargar usuarios")).toBeInTheDocument();
  });
});

describe("the user form", () => {
  it.each<[string, Partial<typeof EMPTY_USER_INPUT>, string, string | object]>([
    ["a blank name", { name: "   " }, "", "El nombre es requerido"],
    ["a three-digit PIN", { name: "Ana" }, "123", PIN_LENGTH_MESSAGE],
    ["no PIN", { name: " Ana " }, "", { name: "Ana", pin: null }],
    ["a PIN", { name: "Ana" }, "4567", { name: "Ana", pin: "4567" }],
    ["an existing user's PIN never travels", { id: 3, name: "Ana" }, "4567", { id: 3, pin: null }],
  ])("%s", (_case, form, pin, outcome) => {
    const result = prepareUserInput({ ...EMPTY_USER_INPUT, ...form }, pin);
    if (typeof outcome === "string") expect(result).toEqual({ error: outcome });
    else expect("input" in result && result.input).toMatchObject(outcome);
  });

  it("creates a user and shows the back end's refusal in its error line", async () => {
    const created: unknown[] = [];
    backend.on("create_user", (a) => {
      const u = a.user as { role: string; pin: string | null };
      if (u.role === "owner" && !u.pin) throw "El dueño necesita un PIN";
      created.push(a.user);
      return { ...OWNER, id: 9 };
    });
    const user = userEvent.setup();
    mount();
    await user.click(await screen.findByRole("button", { name: "Nuevo usuario" }));
    const name = await screen.findByLabelText("Nombre *");
    await waitFor(() => expect(name).toHaveFocus());
    await user.type(name, "Ana");
    const pin = screen.getByLabelText("PIN");
    expect(pin).toHaveAttribute("placeholder", "4 a 8 dígitos");
    await user.type(pin, "12ab3");
    expect(pin).toHaveValue("123");
    await user.click(screen.getByRole("button", { name: "Crear usuario" }));
    expect(await screen.findByText(PIN_LENGTH_MESSAGE)).toBeInTheDocument();
    expect(created).toEqual([]);
    await user.type(pin, "4");
    await user.click(screen.getByRole("switch", { name: /Hacer descuentos/ }));
    await user.click(screen.getByRole("button", { name: "Crear usuario" }));
    expect(await screen.findByText("Usuario guardado")).toBeInTheDocument();
    expect(created).toEqual([
      expect.objectContaining({ name: "Ana", role: "cashier", pin: "1234", can_discount: true }),
    ]);
  });

  it("editing an owner shows every switch on and disabled, and sends the stored flags", async () => {
    const sent: unknown[] = [];
    backend.on("update_user", (a) => {
      sent.push(a.user);
      return null;
    });
    const user = userEvent.setup();
    mount();
    await user.click(await screen.findByRole("button", { name: "Acciones de Lupe" }));
    await user.click(await screen.findByRole("menuitem", { name: "Editar" }));
    expect(await screen.findByText("Editar usuario")).toBeInTheDocument();
    expect(screen.queryByLabelText("PIN")).not.toBeInTheDocument();
    expect(
      screen.getByText("El dueño puede todo; estas casillas no le aplican."),
    ).toBeInTheDocument();
    const switches = screen.getAllByRole("switch").filter((s) => s.dataset.permission);
    expect(switches).toHaveLength(8);
    for (const s of switches) {
      expect(s).toBeChecked();
      expect(s).toBeDisabled();
    }
    await user.click(screen.getByRole("button", { name: "Guardar cambios" }));
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toMatchObject({ id: 1, role: "owner", can_discount: false, pin: null });
  });
});

describe("the set-PIN dialog", () => {
  it.each<[string, string, string | null]>([
    ["123", "123", "El PIN son al menos 4 dígitos"],
    ["1234", "1235", "Los dos PIN no coinciden"],
    ["1234", "1234", null],
  ])("%s / %s", (pin, repeat, message) => {
    expect(checkNewPin(pin, repeat)).toBe(message);
  });

  it("sets a PIN and shows the back end's refusal", async () => {
    let refusal: string | null = "El PIN no puede empezar con el PIN de otro usuario";
    backend.on("set_user_pin", () => {
      if (refusal) throw refusal;
      return null;
    });
    const user = userEvent.setup();
    mount();
    await user.click(await screen.findByRole("button", { name: "Acciones de Rosa" }));
    await user.click(await screen.findByRole("menuitem", { name: "Cambiar PIN" }));
    expect(
      await screen.findByText("PIN de entrada de Rosa. Entre 4 y 8 dígitos."),
    ).toBeInTheDocument();
    const first = screen.getByLabelText("PIN nuevo");
    await waitFor(() => expect(first).toHaveFocus());
    await user.type(first, "12345");
    await user.type(screen.getByLabelText("Repítelo"), "12345");
    await user.click(screen.getByRole("button", { name: "Guardar PIN" }));
    expect(await screen.findByText(refusal)).toBeInTheDocument();
    refusal = null;
    await user.click(screen.getByRole("button", { name: "Guardar PIN" }));
    expect(await screen.findByText("PIN actualizado")).toBeInTheDocument();
    expect(backend.calls).toContainEqual(["set_user_pin", { id: 2, pin: "12345" }]);
  });
});
