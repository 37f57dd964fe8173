// The server exchange in the real window, against a loopback HTTPS server of
// the test's own (https-test-server.mjs, with a CA made for this run): the
// header's pill turns from "Sin conexión" to "En línea" when the server comes
// up, by its own timer; sales charged at the counter reach the server after
// "Respaldar ahora" in the "Respaldo" tab; and a long refusal from the server
// is shown whole, as text, inside the window.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { chmodSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { call, shot, useProgram } from "./program.mjs";
import { HttpsTestServer } from "./https-test-server.mjs";
import { sleep } from "./webdriver.mjs";
import {
  KEY,
  button,
  chord,
  focused,
  gone,
  press,
  productRecord,
  storeRecord,
  textOf,
  waitText,
} from "./page.mjs";

const HEALTH = "/api/health";
const UPLOAD = "/api/v1/sync";
// The pill asks every 20 seconds while the server is down; this is the bound
// for that wait, not a measure of it.
const STATUS_WAIT_MS = 45_000;

let server;
before(async () => {
  server = await HttpsTestServer.create();
  server.reply(HEALTH, { status: 200, body: '{"status":"ok"}' });
  server.reply(UPLOAD, { status: 200, body: '{"ok":true}' });
});
after(async () => {
  await server?.stop();
  server?.dispose();
});

const { freshFolder, open } = useProgram();

// What the header's pill shows: its state, tooltip, accessible name, whether
// its label is drawn, and its width.
function pill(s) {
  return s.execute(`
    const b = document.querySelector("[data-testid=server-status]");
    if (!b) return null;
    const label = b.querySelector("[data-testid=server-status-label]");
    return {
      state: b.dataset.connection,
      title: b.title,
      name: b.getAttribute("aria-label"),
      labelShown: label.getClientRects().length > 0,
      width: b.getBoundingClientRect().width,
      windowWidth: window.innerWidth,
    };`);
}

async function waitPill(s, state, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    const now = await pill(s);
    if (now?.state === state) return now;
    if (Date.now() > deadline) throw new Error(`the pill stayed ${now?.state}, not ${state}`);
    await sleep(250);
  }
}

// Opens the pill's details, hands back their text, and closes them.
async function details(s, name) {
  await s.click(await s.find("[data-testid=server-status]"));
  await s.waitForSelector("[data-testid=server-status-details]");
  await shot(s, name);
  const text = await textOf(s, "[data-testid=server-status-details]");
  await press(s, [KEY.escape]);
  await gone(s, "[data-testid=server-status-details]");
  return text;
}

// The toasts on screen, with where they sit.
function toasts(s) {
  return s.execute(`
    return [...document.querySelectorAll("[data-sonner-toast]")].map((t) => {
      const r = t.getBoundingClientRect();
      return {
        type: t.dataset.type,
        text: t.textContent,
        inside: r.left >= 0 && r.right <= innerWidth && r.top >= 0 && r.bottom <= innerHeight,
      };
    });`);
}

async function waitToast(s, what, match) {
  return s.waitFor(what, async () => (await toasts(s)).find(match));
}

// Nothing of the page reaches past the window's right edge, and the panel
// does not scroll sideways.
async function assertFits(s, css) {
  const fit = await s.execute(
    `const el = document.querySelector(arguments[0]);
     return {
       page: document.documentElement.scrollWidth,
       window: window.innerWidth,
       scroll: el.scrollWidth,
       client: el.clientWidth,
       right: el.getBoundingClientRect().right,
     };`,
    [css],
  );
  assert.ok(fit.page <= fit.window, `the page is ${fit.page} px wide in ${fit.window}`);
  assert.ok(fit.scroll <= fit.client, `${css} scrolls sideways (${fit.scroll} > ${fit.client})`);
  assert.ok(fit.right <= fit.window, `${css} ends at ${fit.right} px`);
}

async function sell(s, barcode) {
  await s.execute("document.activeElement && document.activeElement.blur();");
  await press(s, [...barcode, KEY.enter]);
  await s.waitFor("the line in the cart", () =>
    s.execute("return document.querySelectorAll('[data-testid=cart] [data-line]').length === 1;"),
  );
  await press(s, [KEY.f4]);
  await s.waitForSelector("[data-testid=payment-dialog]");
  await focused(s, "pay-received");
  await s.type(await s.find("#pay-received"), `100${KEY.enter}`);
  await s.waitForSelector("[data-testid=sale-complete]");
  await s.click(await button(s, "Nueva venta"));
  await gone(s, "[data-testid=sale-complete]");
}

function product(barcode, name, price) {
  return productRecord({ barcode, name, sale_price: price });
}

test("the pill finds the server, and sales reach it from the Respaldo tab", async () => {
  const dir = freshFolder();
  call(dir, "save_store", storeRecord("Abarrotes Doña Lupe"));
  const refresco = call(dir, "create_product", product("7501000000011", "Refresco 600ml", 18.5));
  const pan = call(dir, "create_product", product("7501000000028", "Pan de caja", 42));
  call(dir, "open_cash_session", { input: { opening_amount: 500, cashier_name: "Rosa" } });
  // The installation's credential, readable by its owner only.
  const token = `e2e-${randomBytes(16).toString("hex")}`;
  const credential = join(dir, "server-credential");
  writeFileSync(credential, `${token}\n`, { mode: 0o600 });
  chmodSync(credential, 0o600);
  assert.equal(statSync(credential).mode & 0o777, 0o600);

  const s = await open(dir, ["--server", server.url, "--server-ca", server.caFile]);
  try {
    // The server is not up yet: refused, so down, the dot alone at 1024 px.
    const down = await waitPill(s, "down", 20_000);
    assert.equal(down.windowWidth, 1024);
    assert.equal(down.labelShown, false);
    assert.ok(down.width <= 40, `the pill is ${down.width} px wide`);
    assert.equal(down.title, "Conexión con el servidor de Kesto: clic para ver el detalle");
    assert.equal(down.name, "Sin conexión. Ver el detalle de la conexión");
    const downText = await details(s, "sync-01-server-down");
    assert.match(downText, /El servidor no aceptó la conexión o no contestó a tiempo\./);
    assert.match(downText, /Puedes seguir cobrando/);
    assert.match(downText, new RegExp(`Servidor127\\.0\\.0\\.1:${server.port}`));

    // Up: the pill's own timer finds it, with no click.
    await server.start();
    const up = await waitPill(s, "online", STATUS_WAIT_MS);
    assert.equal(up.name, "En línea. Ver el detalle de la conexión");
    assert.equal(up.title, "Conexión con el servidor de Kesto: clic para ver el detalle");
    assert.equal(up.labelShown, false);
    const health = server.requestsTo(HEALTH, "GET");
    assert.ok(health.length >= 1);
    assert.equal(health[0].header("authorization"), null, "the health check carries no credential");
    const upText = await details(s, "sync-02-server-online");
    assert.match(upText, /En línea/);
    assert.match(upText, /Respuesta\d+ ms/);

    // Two sales at the counter.
    await sell(s, refresco.barcode);
    await sell(s, pan.barcode);
    const sold = call(dir, "get_today_sales");
    assert.equal(sold.length, 2);

    // The Respaldo tab: what waits, then the upload on demand.
    await chord(s, KEY.ctrl, "7");
    await s.click(await button(s, "Respaldo"));
    await s.waitForSelector("[data-testid=sync-state]");
    // Two sales, the open session and the two products.
    await waitText(s, "[data-testid=pending-total]", "5 registros");
    assert.equal(
      await textOf(s, "[data-testid=pending-detail]"),
      "2 ventas · 1 cortes · 0 movimientos · 2 productos",
    );
    assert.equal(await textOf(s, "[data-testid=last-ok]"), "Nunca");
    await shot(s, "sync-03-backup-tab");
    await assertFits(s, "[data-testid=backup-panel]");

    await s.click(await button(s, "Respaldar ahora"));
    const done = await waitToast(s, "the upload's summary", (t) =>
      t.text.startsWith("Se respaldaron"),
    );
    assert.equal(done.type, "success");
    assert.equal(done.text, "Se respaldaron 2 producto(s), 2 venta(s), 1 corte(s) de caja.");
    // The sales are no longer pending; the open session stays until it is
    // closed (and products written within the last minute are sent again
    // by the next run, so their count is not looked at here).
    await s.waitFor("the state read again", async () =>
      (await textOf(s, "[data-testid=pending-detail]")).startsWith(
        "0 ventas · 1 cortes · 0 movimientos ·",
      ),
    );
    assert.notEqual(await textOf(s, "[data-testid=last-ok]"), "Nunca");
    await shot(s, "sync-04-backed-up");

    const uploads = server.requestsTo(UPLOAD, "POST");
    assert.equal(uploads.length, 1);
    const [upload] = uploads;
    assert.equal(upload.header("authorization"), `Bearer ${token}`);
    assert.ok(upload.headerIndex("authorization") < upload.headerIndex("x-app-version"));
    const body = upload.json();
    assert.deepEqual(body.sales.map((x) => x.folio).sort(), sold.map((x) => x.folio).sort());
    assert.deepEqual(body.sales.map((x) => x.items.map((i) => i.itemName)).sort(), [
      ["Pan de caja"],
      ["Refresco 600ml"],
    ]);
    assert.equal(body.cashSessions.length, 1);
    assert.equal(body.cashSessions[0].status, "open");

    // A long refusal, markup and all: in the toast and in "Último error",
    // as text, wrapped inside the window.
    const refusal = `Cuenta suspendida <b>revisa</b> tu pago: ${"SINESPACIOS".repeat(80)}`;
    server.reply(UPLOAD, {
      status: 422,
      body: JSON.stringify({ error: { code: "suspended", message: refusal } }),
    });
    await s.click(await button(s, "Respaldar ahora"));
    const failed = await waitToast(s, "the refusal", (t) =>
      t.text.startsWith("El servidor no aceptó los datos: Cuenta suspendida <b>revisa</b>"),
    );
    assert.equal(failed.type, "error");
    // Cut after a few lines: once it has slid in, it sits wholly inside the window.
    await waitToast(
      s,
      "the refusal's toast inside the window",
      (t) => t.text === failed.text && t.inside,
    );
    await s.waitForSelector("[data-testid=last-error-text]");
    const error = await s.execute(`
      const e = document.querySelector("[data-testid=last-error-text]");
      return { text: e.textContent, elements: e.children.length };`);
    assert.ok(
      error.text.startsWith(
        "El servidor no aceptó los datos: Cuenta suspendida <b>revisa</b> tu pago: SINESPACIOS",
      ),
    );
    assert.equal(error.elements, 0);
    await shot(s, "sync-05-long-error");
    await assertFits(s, "[data-testid=backup-panel]");
    await assertFits(s, "[data-testid=last-error-text]");

    // The credential shows nowhere on the page.
    assert.equal(
      await s.execute("return document.body.innerText.includes(arguments[0]);", [token]),
      false,
    );
  } finally {
    await s.close();
  }
});
