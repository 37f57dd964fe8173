// User control in the real window: an owner set up in the users tab,
// switching user control on, the lock screen, and the authorisation dialog
// that a cashier meets. Each test starts kesto-pos on a fresh data folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { call, dismissOpenCash, shot, useProgram } from "./program.mjs";
import { NO_RIGHTS, currentView, press, storeRecord, waitOnScreen } from "./page.mjs";

const { freshFolder, withProgram } = useProgram();

function bridgeCall(s, cmd, args) {
  return s.execute(
    "return window.webkit.messageHandlers.kesto.postMessage({cmd: arguments[0], args: arguments[1]});",
    [cmd, args],
  );
}

async function completeSetup(s, name) {
  await s.waitForSelector("#store-name");
  await s.type(await s.find("#store-name"), name);
  await s.click(await s.find("button[type=submit]"));
  await s.waitFor(
    "the main layout",
    async () => (await s.text("[data-testid=store-name]")) === name,
  );
  await dismissOpenCash(s);
}

async function openUsersTab(s) {
  await s.ctrl("7");
  await s.waitFor("the settings view", async () => (await currentView(s)) === "settings");
  await s.click(await s.find("[data-key=users]"));
  await s.waitForSelector("[data-testid=users-panel]");
}

test("an owner with a PIN set up in the users tab, then user control on shows the lock", async () => {
  const dir = freshFolder();
  await withProgram(dir, async (s) => {
    await completeSetup(s, "Abarrotes Doña Lupe");
    await openUsersTab(s);
    await waitOnScreen(s, "Todavía no hay usuarios.", "the empty list");
    // With no owner the switch cannot be turned on.
    assert.equal(
      await s.execute("return document.querySelector('[data-testid=security-switch]').disabled;"),
      true,
    );
    await waitOnScreen(s, "Primero da de alta al menos un dueño con PIN", "the owner note");

    // A new user starts as a cashier: make it the owner, with a PIN.
    await s.click(await s.find("[data-testid=new-user]"));
    await s.waitForSelector("#user-name");
    await s.type(await s.find("#user-name"), "Lupe");
    await s.click(await s.find("#user-role"));
    await s.waitForSelector("[data-slot=select-item]");
    await s.execute(
      "[...document.querySelectorAll('[data-slot=select-item]')].find((e) => e.textContent === 'Dueño').click();",
    );
    await s.waitFor("the owner role", async () => (await s.text("#user-role")) === "Dueño");
    await s.type(await s.find("#user-pin"), "2468");
    await shot(s, "users-01-new-owner");
    await s.click(await s.find("[data-testid=user-form] button[type=submit]"));
    await s.waitFor("the owner's row", () =>
      s.execute("return !!document.querySelector('tr[data-user=Lupe]');"),
    );
    assert.match(await s.text("tr[data-user=Lupe]"), /Lupe.*Dueño.*Puesto.*Todo/);
    await shot(s, "users-01b-table");

    const users = call(dir, "list_users", { includeInactive: true });
    assert.equal(users.length, 1);
    assert.deepEqual([users[0].name, users[0].role, users[0].has_pin], ["Lupe", "owner", true]);
    assert.equal(JSON.stringify(users[0]).includes("2468"), false);

    // Now the switch may be turned on, after a confirmation.
    await s.waitFor("the enabled switch", () =>
      s.execute("return !document.querySelector('[data-testid=security-switch]').disabled;"),
    );
    await s.click(await s.find("[data-testid=security-switch]"));
    await waitOnScreen(s, "¿Encender el control de usuarios?", "the confirmation");
    await s.execute(
      "[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === 'Encender').click();",
    );
    await s.waitForSelector("[data-testid=lock-screen]");
    assert.equal(await s.text("[data-testid=lock-store-name]"), "Abarrotes Doña Lupe");
    await waitOnScreen(s, "Teclea tu PIN para entrar", "the lock text");
    await s.waitFor("the user tags", async () =>
      (await s.text("[data-testid=lock-users]"))?.includes("Lupedueño"),
    );
    await shot(s, "users-02-lock");
    assert.equal(call(dir, "get_settings").security_enabled, true);

    // A wrong PIN says so at eight digits; the owner's PIN opens the layout.
    await press(s, "13579135");
    await s.waitFor(
      "the wrong-PIN message",
      async () => (await s.text("[data-testid=lock-screen] [role=alert]")) === "PIN incorrecto",
    );
    await press(s, "2468");
    await s.waitFor(
      "the signed-in owner",
      async () => (await s.text("[data-testid=user-name]")) === "Lupe",
    );
    assert.equal(await s.text("[data-testid=user-role]"), "Dueño");
    assert.equal(await currentView(s), "pos");
    await shot(s, "users-03-signed-in");
  });
  // The signed-in user lives in memory only: a restart starts locked.
  await withProgram(dir, async (s) => {
    await s.waitForSelector("[data-testid=lock-screen]");
  });
});

test("a cashier without a permission meets the authorisation dialog, and an owner's PIN passes it", async () => {
  const dir = freshFolder();
  call(dir, "save_store", storeRecord("La Esquina"));
  call(dir, "create_user", { user: { ...NO_RIGHTS, name: "Lupe", role: "owner", pin: "1234" } });
  call(dir, "create_user", {
    user: { ...NO_RIGHTS, name: "Rosa", role: "cashier", pin: "5678", can_manage_purchases: true },
  });
  const settings = call(dir, "get_settings");
  call(dir, "update_settings", { settings: { ...settings, security_enabled: true } });
  // The shift is already open: this test is about the dialog, not the register.
  call(dir, "open_cash_session", { input: { opening_amount: 500, cashier_name: "Rosa" } });

  await withProgram(dir, async (s) => {
    await s.waitForSelector("[data-testid=lock-screen]");
    await press(s, "5678");
    await s.waitFor(
      "the signed-in cashier",
      async () => (await s.text("[data-testid=user-name]")) === "Rosa",
    );
    assert.equal(await s.text("[data-testid=user-role]"), "Cajero");

    // A permission she holds: no dialog.
    await s.ctrl("3");
    await s.waitFor("the suppliers view", async () => (await currentView(s)) === "suppliers");

    // One she lacks: the dialog, and cancelling keeps the current view.
    await s.ctrl("5");
    await s.waitForSelector("[data-testid=authorization-dialog]");
    await waitOnScreen(
      s,
      "Pide a un encargado que teclee su PIN para ver los reportes.",
      "the purpose",
    );
    await shot(s, "users-04-authorisation");
    await s.execute(
      "[...document.querySelectorAll('[data-testid=authorization-dialog] button')].find((b) => b.textContent === 'Cancelar').click();",
    );
    await s.waitFor(
      "the dialog to close",
      async () =>
        !(await s.execute(
          "return !!document.querySelector('[data-testid=authorization-dialog]');",
        )),
    );
    assert.equal(await currentView(s), "suppliers");

    // Her own PIN is not enough for the settings; eight digits say so.
    await s.ctrl("7");
    await s.waitForSelector("[data-testid=authorization-dialog]");
    await waitOnScreen(s, "cambiar la configuración de la caja.", "the owner purpose");
    await press(s, "56780000");
    await s.waitFor(
      "the refusal",
      async () =>
        (await s.text("[data-testid=authorization-dialog] [role=alert]")) ===
        "PIN incorrecto o sin permiso para esto",
    );
    assert.equal(await currentView(s), "suppliers");

    // The owner's PIN opens it, and Rosa stays signed in.
    await press(s, "1234");
    await s.waitFor("the settings view", async () => (await currentView(s)) === "settings");
    assert.equal(await s.text("[data-testid=user-name]"), "Rosa");

    // "Bloquear" goes back to the lock screen.
    await s.execute(
      "[...document.querySelectorAll('[data-testid=user-area] button')].find((b) => b.textContent.includes('Bloquear')).click();",
    );
    await s.waitForSelector("[data-testid=lock-screen]");
  });
});

test("after twenty wrong PINs the lock screen tells to wait", async () => {
  const dir = freshFolder();
  call(dir, "save_store", storeRecord("Sol"));
  call(dir, "create_user", {
    user: { ...NO_RIGHTS, name: "Lupe", role: "owner", pin: "1234" },
  });
  const settings = call(dir, "get_settings");
  call(dir, "update_settings", { settings: { ...settings, security_enabled: true } });
  await withProgram(dir, async (s) => {
    await s.waitForSelector("[data-testid=lock-screen]");
    for (let i = 0; i < 20; i += 1)
      assert.equal(await bridgeCall(s, "verify_pin", { pin: "0000" }), null);
    await press(s, "1234");
    await s.waitFor(
      "the lock-out message",
      async () =>
        (await s.text("[data-testid=lock-screen] [role=alert]")) ===
        "Demasiados PIN incorrectos seguidos. Espera un minuto y vuelve a intentarlo.",
    );
    await shot(s, "users-05-locked-out");
    assert.equal(
      await s.execute("return !!document.querySelector('[data-testid=user-area]');"),
      false,
    );
  });
});

// Every text of the header on one line and inside the window, every control
// within reach; the cut names keep their whole text in the tooltip.
const HEADER_LAYOUT = `
  const header = document.querySelector("header");
  const width = document.documentElement.clientWidth;
  // Two lines: one piece of the text lies wholly below another.
  const wraps = (e) => {
    const range = document.createRange();
    range.selectNodeContents(e);
    const rects = [...range.getClientRects()].filter((r) => r.width > 0);
    return rects.some((a) => rects.some((b) => b.top >= a.bottom - 1));
  };
  const texts = [...header.querySelectorAll("*")].filter((e) =>
    [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim() !== ""),
  );
  const cut = (id) => {
    const e = document.querySelector("[data-testid=" + id + "]");
    return { cut: e.scrollWidth > e.clientWidth, title: e.title };
  };
  return {
    width,
    wrapped: texts.filter(wraps).map((e) => e.textContent),
    outside: [...header.querySelectorAll("button, [data-testid=header-clock]")]
      .filter((e) => { const r = e.getBoundingClientRect(); return r.width > 0 && (r.left < 0 || r.right > width); })
      .map((e) => e.textContent || e.title),
    store: cut("store-name"),
    cash: cut("cash-label"),
    user: cut("user-name"),
  };
`;

const PERMISSIONS = [
  "is_active",
  "can_cancel_sale",
  "can_cash_movement",
  "can_close_register",
  "can_edit_products",
  "can_manage_purchases",
  "can_view_reports",
  "can_give_credit",
  "can_discount",
];

// Asks for a window size; the program keeps it no smaller than 960 x 600.
async function resize(s, width, height) {
  await s.windowRect(width, height);
  const size = [Math.max(width, 960), Math.max(height, 600)];
  await s.waitFor(
    `a window of ${size.join(" x ")}`,
    async () =>
      JSON.stringify(await s.execute("return [window.innerWidth, window.innerHeight];")) ===
      JSON.stringify(size),
  );
}

test("signed in with the longest names, the header keeps one line at 1024 px and at the smallest window", async () => {
  const dir = freshFolder();
  // The forms set no length; these are longer than any header has room for.
  const storeName = "Abarrotes, Cremería y Papelería La Guadalupana de Don Maximiliano Hernández";
  const userName = "María Guadalupe Fernández de la Concepción Rodríguez";
  call(dir, "save_store", { store: { name: storeName, address: "", phone: "", owner_name: "" } });
  call(dir, "create_user", {
    user: {
      name: userName,
      role: "owner",
      pin: "2468",
      ...Object.fromEntries(PERMISSIONS.map((p) => [p, true])),
    },
  });
  // More users, so that their list on the lock screen takes several lines.
  for (const [name, pin] of [
    ["Rosa Elena Martínez Villaseñor", "1357"],
    ["José Luis", "3579"],
    ["Ana", "5791"],
    ["Carmen Ortega", "7913"],
  ])
    call(dir, "create_user", {
      user: {
        ...Object.fromEntries(PERMISSIONS.map((p) => [p, true])),
        name,
        pin,
        role: "cashier",
      },
    });
  const settings = call(dir, "get_settings");
  call(dir, "update_settings", { settings: { ...settings, security_enabled: true } });
  call(dir, "open_cash_session", { input: { opening_amount: 500, cashier_name: userName } });

  await withProgram(dir, async (s) => {
    await s.waitForSelector("[data-testid=lock-screen]");
    // The lock screen fits whole at 1024 x 768 and at the smallest window.
    for (const [width, height, name] of [
      [1024, 768, "users-05-lock-1024"],
      [800, 480, "users-05-lock-smallest"],
    ]) {
      await resize(s, width, height);
      await shot(s, name);
      const lock = await s.execute(
        "const e = document.querySelector('[data-testid=lock-screen]'); return [e.scrollHeight, e.clientHeight];",
      );
      assert.ok(lock[0] <= lock[1], `the lock screen overflows at ${width} x ${height}: ${lock}`);
    }
    await press(s, "2468");
    await s.waitFor(
      "the signed-in owner",
      async () => (await s.text("[data-testid=user-name]")) === userName,
    );
    await s.waitForSelector("[data-testid=cash-label]");

    // 1024 x 768, then a smaller size than the program allows.
    for (const [width, height, name] of [
      [1024, 768, "users-06-header-1024"],
      [800, 480, "users-07-header-smallest"],
    ]) {
      await resize(s, width, height);
      await shot(s, name);
      const layout = await s.execute(HEADER_LAYOUT);
      assert.deepEqual(layout.wrapped, [], `wrapped at ${layout.width} px`);
      assert.deepEqual(layout.outside, [], `outside the window at ${layout.width} px`);
      assert.deepEqual(layout.store, {
        cut: true,
        title: `${storeName}\nEditar datos de la tienda`,
      });
      assert.deepEqual(layout.cash, { cut: true, title: `Caja abierta · ${userName}` });
      assert.deepEqual(layout.user, { cut: true, title: userName });
    }
  });
});
