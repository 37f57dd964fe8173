// The real program under Xvfb, driven through WebKitWebDriver. Each test
// starts kesto-pos on a fresh data folder; the program allows automation
// only because the session starts it with --automation.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { freePort } from "./webdriver.mjs";
import { dismissOpenCash, shot, useProgram } from "./program.mjs";
import { PROGRAM_VERSION } from "./version.mjs";
import { restoreAtSetup } from "./page.mjs";

const { freshFolder, withProgram } = useProgram();

const SETUP_TITLE = "Bienvenido a Kesto POS";

async function completeSetup(session, name) {
  await session.waitFor(
    "the shop setup",
    async () => (await session.text("[data-slot=card-title]")) === SETUP_TITLE,
  );
  await session.type(await session.find("#store-name"), name);
  await session.type(await session.find("#store-owner_name"), "Lupe Hernández");
  await session.click(await session.find("button[type=submit]"));
  await session.waitFor(
    "the main layout",
    async () => (await session.text("[data-testid=store-name]")) === name,
  );
  await dismissOpenCash(session);
}

test("first start shows the shop setup, and a blank name is refused", async () => {
  await withProgram(freshFolder(), async (s) => {
    await s.waitFor(
      "the shop setup",
      async () => (await s.text("[data-slot=card-title]")) === SETUP_TITLE,
    );
    assert.equal(await s.execute("return document.title;"), "Kesto POS");
    assert.equal(await s.execute("return document.documentElement.lang;"), "es");
    await shot(s, "01-setup");

    await s.type(await s.find("#store-name"), "   ");
    await s.click(await s.find("button[type=submit]"));
    await s.waitFor(
      "the validation message",
      async () => (await s.text("[role=alert]")) === "El nombre de la tienda es obligatorio",
    );
    // A form at rest after a refused submit: the picture of it must not stall.
    await shot(s, "01b-setup-refused");
    // Nothing was saved: the back end still has no shop.
    const store = await s.execute(
      "return window.webkit.messageHandlers.kesto.postMessage({cmd: 'get_store', args: {}});",
    );
    assert.equal(store, null);
  });
});

test("saving the setup shows the main layout with the shop's name", async () => {
  await withProgram(freshFolder(), async (s) => {
    await completeSetup(s, "Abarrotes Doña Lupe");
    await shot(s, "02-main");
    assert.equal(
      await s.execute("return document.querySelector('[data-testid=current-view]').dataset.view;"),
      "pos",
    );
    // The register was put off: the header shows no open register.
    await s.waitFor("the cash state", async () =>
      (await s.text("[data-testid=cash-state]"))?.includes("Sin caja"),
    );
    await s.waitFor(
      "the version",
      async () => (await s.text("[data-testid=app-version]")) === `v${PROGRAM_VERSION}`,
    );
    const store = await s.execute(
      "return window.webkit.messageHandlers.kesto.postMessage({cmd: 'get_store', args: {}});",
    );
    assert.equal(store.name, "Abarrotes Doña Lupe");
    assert.equal(store.owner_name, "Lupe Hernández");
  });
});

test("Ctrl+1..7 switch views", async () => {
  await withProgram(freshFolder(), async (s) => {
    await completeSetup(s, "La Esquina");
    const views = [
      ["5", "reports", "Reportes"],
      ["2", "catalog", "Productos"],
      ["3", "suppliers", "Proveedores"],
      ["4", "purchases", "Compras"],
      ["6", "customers", "Clientes"],
      ["7", "settings", "Ajustes"],
      ["1", "pos", "Punto de Venta"],
    ];
    for (const [digit, key, title] of views) {
      await s.ctrl(digit);
      await s.waitFor(
        `view ${key}`,
        async () =>
          (await s.execute(
            "return document.querySelector('[data-testid=current-view]').dataset.view;",
          )) === key,
      );
      assert.equal(await s.text("[data-testid=current-view] h1"), title);
      assert.equal(await s.text("nav [aria-current=page]"), `${title}Ctrl+${digit}`);
    }
    // The shortcuts work while a dialog is open too.
    await s.click(await s.find("[data-testid=store-name]"));
    await s.waitFor(
      "the shop dialog",
      async () => (await s.text("[data-slot=dialog-title]")) === "Datos de la tienda",
    );
    await s.ctrl("2");
    await s.waitFor(
      "view catalog",
      async () =>
        (await s.execute(
          "return document.querySelector('[data-testid=current-view]').dataset.view;",
        )) === "catalog",
    );
  });
});

test("the shop profile edited in the settings tab survives a restart, and so does web storage", async () => {
  const dir = freshFolder();
  const storedCart = JSON.stringify({ saved_at: Date.now(), items: [] });
  await withProgram(dir, async (s) => {
    await completeSetup(s, "Tienda Vieja");
    await s.ctrl("7");
    await s.waitForSelector("#store-phone");
    await shot(s, "03-settings");
    const name = await s.find("#store-name");
    await s.clear(name);
    await s.type(name, "Tienda Nueva");
    await s.type(await s.find("#store-phone"), "555-010-2030");
    await s.click(await s.find("[data-testid=current-view] button[type=submit]"));
    await s.waitFor("the saved toast", async () =>
      (await s.execute("return document.body.textContent;")).includes(
        "Datos de la tienda actualizados",
      ),
    );
    await s.waitFor(
      "the new name in the header",
      async () => (await s.text("[data-testid=store-name]")) === "Tienda Nueva",
    );
    // A cart as the point of sale stores it (an unreadable one is discarded).
    await s.execute("localStorage.setItem('kesto.cart', arguments[0]);", [storedCart]);
  });
  await withProgram(dir, async (s) => {
    await s.waitFor(
      "the main layout",
      async () => (await s.text("[data-testid=store-name]")) === "Tienda Nueva",
    );
    assert.equal(await s.execute("return localStorage.getItem('kesto.cart');"), storedCart);
    await s.ctrl("7");
    await s.waitFor(
      "the stored phone",
      async () =>
        (await s.execute(
          "const e = document.querySelector('#store-phone'); return e && e.value;",
        )) === "555-010-2030",
    );
  });
  // Another data folder has its own storage.
  await withProgram(freshFolder(), async (s) => {
    await s.waitForSelector("#store-name");
    assert.equal(await s.execute("return localStorage.getItem('kesto.cart');"), null);
  });
});

test("the page reaches no network address and runs no inline script", async () => {
  let hits = 0;
  const server = createServer((_req, res) => {
    hits += 1;
    res.end("ok");
  });
  const port = await freePort();
  await new Promise((r) => server.listen(port, "127.0.0.1", r));
  try {
    await withProgram(freshFolder(), async (s) => {
      await s.waitForSelector("#store-name");
      const outcome = await s.execute(
        "return fetch(arguments[0]).then(() => 'reached', () => 'blocked');",
        [`http://127.0.0.1:${port}/`],
      );
      assert.equal(outcome, "blocked");
      const ran = await s.execute(
        "const el = document.createElement('script'); el.textContent = 'window.__inline = 1'; document.head.appendChild(el);" +
          "return new Promise((r) => setTimeout(() => r(window.__inline === 1), 100));",
      );
      assert.equal(ran, false);
      const unknown = await s.execute(
        "return window.webkit.messageHandlers.kesto.postMessage({cmd: 'no_such_command', args: {}}).then(() => 'ok', (e) => String(e && e.message !== undefined ? e.message : e));",
      );
      assert.equal(unknown, "Command no_such_command not found");
    });
  } finally {
    server.close();
  }
  assert.equal(hits, 0);
});

test("the setup's catalogue restore shows the failure and still enters the program", async () => {
  await withProgram(freshFolder(), async (s) => {
    await restoreAtSetup(s, "Miscelánea Sol", "No se pudo restaurar");
    // A fresh installation has no credential for the server: nothing is asked.
    assert.equal(
      await s.text("[data-testid=restore-error]"),
      "El servidor no reconoció esta instalación (falta su credencial o ya no es válida); no se pudo traer el catálogo.",
    );
    await shot(s, "04-restore-failed");
    await s.click(await s.find("[data-slot=card-content] button"));
    await s.waitFor(
      "the main layout",
      async () => (await s.text("[data-testid=store-name]")) === "Miscelánea Sol",
    );
  });
});
