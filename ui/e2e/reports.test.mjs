// The owner reads the day's reports in the real window: today's figures, a
// sale cancelled from its dialog, the history, the period summary and the
// cash cuts, then exports this month in both formats. The day is seeded
// through kesto-call (the same dispatcher the window uses), with the longest
// names the shop might type, and every figure read on screen is checked
// against what was seeded; the cancellation is read back with kesto-call.
//
// The program's HOME is a folder of this file's own, with a Downloads folder
// named in its user-dirs.dirs, so the export lands there and nowhere else.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { availableParallelism, tmpdir } from "node:os";
import { join } from "node:path";
import { after } from "node:test";
import { shot, useProgram } from "./program.mjs";
import {
  KEY,
  closeAfter,
  customerRecord,
  button,
  gone,
  kestoCall,
  one,
  press,
  productRecord,
  storeRecord,
  textOf,
  waitText,
} from "./page.mjs";

// Set before the driver starts, so the program it launches inherits them:
// local dates here, in the program and in kesto-call are the same dates.
process.env.TZ ??= "America/Mexico_City";
const HOME = mkdtempSync(join(tmpdir(), "kesto-e2e-home-"));
const DOWNLOADS = join(HOME, "Descargas");
mkdirSync(join(HOME, ".config"), { recursive: true });
mkdirSync(DOWNLOADS);
writeFileSync(join(HOME, ".config", "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Descargas"\n');
process.env.HOME = HOME;
for (const name of ["XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"]) delete process.env[name];
after(() => rmSync(HOME, { recursive: true, force: true }));

const { freshFolder, open } = useProgram();

// The export's back end is built apart from this screen; until its command
// is in the table the export test has nothing to drive.
// Long names as the forms take them (they set no limit): the screens must
// cut or wrap them, never push a figure or a button out of the window.
const LONG_PRODUCT =
  "Refresco de cola sabor original edición especial de temporada navideña, botella retornable de vidrio de 2.5 litros, paquete con seis piezas";
const LONG_CUSTOMER =
  "María Guadalupe Hernández de la Garza Villarreal, tienda de abarrotes La Esperanza del Norte, sucursal avenida Revolución";
const LONG_BUYER =
  "Factura a nombre de Comercializadora Internacional de Productos Básicos del Bajío S.A. de C.V., RFC CIP010101AB1, uso CFDI G03";
const LONG_CASHIER = "Rosa María Guadalupe Fernández Castañeda de los Monteros";

function product(barcode, name, price) {
  return productRecord({ barcode, name, sale_price: price, cost_price: price / 2 });
}

function line(p, quantity) {
  return {
    product_id: p.id,
    item_name: p.name,
    item_barcode: p.barcode,
    item_unit: "pz",
    quantity,
    unit_price: p.sale_price,
    unit_cost: null,
    discount: 0,
    is_generic: false,
  };
}

// A line of the quick sale: no product behind it.
function generic(price, quantity = 1) {
  return {
    product_id: null,
    item_name: "Venta general",
    item_barcode: null,
    item_unit: "pz",
    quantity,
    unit_price: price,
    unit_cost: null,
    discount: 0,
    is_generic: true,
  };
}

function sale(method, items, extra = {}) {
  return {
    input: {
      payment_method: method,
      amount_received: null,
      payment_reference: null,
      customer_info: null,
      customer_id: null,
      user_id: null,
      items,
      notes: null,
      ...extra,
    },
  };
}

// The seeded day: a closed register with one cash sale and two movements,
// then an open one with a sale of every kind the reports tell apart.
function seed(dir) {
  const [, refresco, pan, pack, carmen] = kestoCall(dir, [
    ["save_store", storeRecord("Abarrotes Lupita")],
    ["create_product", product("7501000000011", "Refresco 600ml", 20)],
    ["create_product", product("7501000000028", "Pan de caja", 42)],
    ["create_product", product("7501000000035", LONG_PRODUCT, 130)],
    ["create_customer", customerRecord({ name: LONG_CUSTOMER })],
  ]);
  const first = one(dir, "open_cash_session", {
    input: { opening_amount: 500, cashier_name: LONG_CASHIER },
  });
  const [a] = kestoCall(dir, [
    ["create_sale", sale("cash", [line(refresco, 2)], { amount_received: 50 })],
    [
      "add_cash_movement",
      {
        movement: {
          session_id: first.id,
          movement_type: "entry",
          amount: 30,
          reason: "Cambio de monedas",
        },
      },
    ],
    [
      "add_cash_movement",
      {
        movement: { session_id: first.id, movement_type: "withdrawal", amount: 20, reason: "" },
      },
    ],
    // Expected 500 + 40 + 30 - 20 = 550; 540 counted.
    ["close_cash_session", { sessionId: first.id, input: { closing_amount: 540, notes: null } }],
    ["open_cash_session", { input: { opening_amount: 300, cashier_name: "Beto" } }],
  ]);
  const [b, c, d, e, f] = kestoCall(dir, [
    ["create_sale", sale("card", [line(pan, 1)], { payment_reference: "AUT-778" })],
    ["create_sale", sale("credit", [line(pack, 1)], { customer_id: carmen.id })],
    ["create_sale", sale("transfer", [generic(25)], { customer_info: LONG_BUYER })],
    ["create_sale", sale("cash", [line(refresco, 1)], { amount_received: 20 })],
    ["create_sale", sale("cash", [generic(10, 2)], { amount_received: 20 })],
  ]);
  one(dir, "cancel_sale", { saleId: f.id, reason: "Cobrada dos veces", cancelledBy: "Lupe" });
  return { refresco, pan, pack, first, sales: { a, b, c, d, e, f } };
}

async function figures(s, ids) {
  const out = [];
  for (const id of ids) out.push(await textOf(s, `[data-testid=${id}]`));
  return out;
}

// Whatever the page shows must lie inside the 1024 x 768 window: no text
// running past a cell without its ellipsis, no control beyond the edge.
async function assertFits(s, scope) {
  const problems = await s.execute(
    `const root = document.querySelector(arguments[0]);
     if (!root) return ["no " + arguments[0]];
     const out = [];
     const W = document.documentElement.clientWidth;
     for (const el of root.querySelectorAll("button, td, th, h1, h2, h3, p, input, [data-slot=figure]")) {
       const r = el.getBoundingClientRect();
       // Hidden, or there for assistive technology only (a 1-pixel box).
       if (r.width <= 1 || r.height <= 1) continue;
       if (r.right > W + 1 || r.left < -1) out.push("off-screen: " + el.tagName + " " + el.textContent.slice(0, 40));
       const style = getComputedStyle(el);
       if (el.scrollWidth > el.clientWidth + 1 && style.textOverflow !== "ellipsis" && style.overflowX !== "auto" && el.tagName !== "INPUT")
         out.push("cut without ellipsis: " + el.tagName + " " + el.textContent.slice(0, 40));
     }
     return out;`,
    [scope],
  );
  assert.deepEqual(
    problems,
    [],
    `${scope} at ${await s.execute("return innerWidth + 'x' + innerHeight;")}`,
  );
}

async function openReports(s) {
  await s.waitForSelector("[data-testid=current-view]");
  await s.ctrl("5");
  await s.waitForSelector("[data-testid=reports-screen]");
  // Without an open register the opening dialog shows by itself; this shop has one.
}

test("the owner reads the day and cancels a sale from its dialog", async () => {
  const dir = freshFolder();
  const day = seed(dir);
  const { a, c, d, e, f } = day.sales;
  const s = await open(dir);
  await closeAfter(s, "reports-failure", async () => {
    assert.deepEqual(await s.execute("return [innerWidth, innerHeight];"), [1024, 768]);
    await openReports(s);

    // Today: five completed sales (40 + 42 + 130 + 25 + 20) and the one cancelled.
    await waitText(s, "[data-testid=today-total]", "$257.00");
    assert.deepEqual(await figures(s, ["today-count", "today-average", "today-cancelled"]), [
      "5",
      "$51.40",
      "1",
    ]);
    assert.equal(
      await s.execute(
        "return document.querySelectorAll('[data-testid=today-sales] [data-sale]').length;",
      ),
      6,
    );
    assert.match(await textOf(s, `[data-sale="${f.id}"]`), /Cancelada/);
    await assertFits(s, "[data-testid=reports-screen]");
    await shot(s, "reports-01-today");

    // The credit sale: the account's long name, the long product wrapped.
    await s.click(await s.find(`[data-testid=today-sales] [data-sale="${c.id}"] td`));
    await s.waitForSelector(`[data-testid=sale-detail][data-sale="${c.id}"]`);
    await waitText(s, "[data-testid=sale-detail-customer]", LONG_CUSTOMER);
    assert.equal(await textOf(s, "[data-testid=sale-detail] [data-slot=item-name]"), LONG_PRODUCT);
    await assertFits(s, "[data-testid=sale-detail]");
    await shot(s, "reports-02-sale-detail");
    await press(s, [KEY.escape]);
    await gone(s, "[data-testid=sale-detail]");

    // Cancelling the last cash sale, with a reason.
    await s.click(await s.find(`[data-testid=today-sales] [data-sale="${e.id}"] td`));
    await s.waitForSelector(`[data-testid=sale-detail][data-sale="${e.id}"]`);
    await s.click(await button(s, "Cancelar venta", "[data-testid=sale-detail]"));
    await s.waitFor(
      "the cursor in the reason",
      async () =>
        (await s.execute("return document.activeElement && document.activeElement.id;")) ===
        "cancel-reason",
    );
    await s.type(await s.find("#cancel-reason"), "  Devolucion del cliente ");
    await shot(s, "reports-03-cancel-form");
    await s.click(await button(s, "Confirmar cancelacion", "[data-testid=sale-detail]"));
    await s.waitForSelector("[data-testid=sale-cancelled]");
    await waitText(
      s,
      "[data-testid=sale-cancelled]",
      "Venta canceladaEl inventario fue revertido automaticamente.",
    );
    await shot(s, "reports-04-cancelled");
    const cancelled = one(dir, "get_sale_detail", { id: e.id });
    assert.equal(cancelled.status, "cancelled");
    assert.equal(cancelled.cancelled_by, null);
    assert.equal(cancelled.folio, e.folio);
    // Two sold in the first register, one in the cancelled sale came back.
    const stock = one(dir, "find_product_by_barcode", { barcode: day.refresco.barcode });
    assert.equal(stock.stock_quantity, 18);
    await press(s, [KEY.escape]);
    await gone(s, "[data-testid=sale-detail]");
    await waitText(s, "[data-testid=today-total]", "$237.00");
    assert.deepEqual(await figures(s, ["today-count", "today-average", "today-cancelled"]), [
      "4",
      "$59.25",
      "2",
    ]);

    // The history: every sale of the last 30 days, and a search by folio.
    await s.click(await button(s, "Historial"));
    await waitText(s, "[data-testid=history-count]", "6 ventas");
    assert.equal(
      await textOf(
        s,
        `[data-testid=sales-history] [data-sale="${d.id}"] [data-slot=sale-customer]`,
      ),
      LONG_BUYER,
    );
    assert.equal(
      await textOf(
        s,
        `[data-testid=sales-history] [data-sale="${c.id}"] [data-slot=sale-customer]`,
      ),
      "—",
    );
    await assertFits(s, "[data-testid=reports-screen]");
    await shot(s, "reports-05-history");
    await s.type(await s.find("[placeholder='Buscar folio o cliente...']"), a.folio);
    await waitText(s, "[data-testid=history-count]", "1 venta");

    // The summary of today.
    await s.click(await button(s, "Resumen"));
    await waitText(s, "[data-testid=summary-revenue]", "$237.00");
    assert.deepEqual(await figures(s, ["summary-sales", "summary-average", "summary-discount"]), [
      "4",
      "$59.25",
      "$0.00",
    ]);
    await waitText(s, "[data-testid=summary-cancelled]", "2 ventas canceladas en este periodo");
    assert.deepEqual(
      await s.execute(
        "return [...document.querySelectorAll('[data-testid=summary-methods] [data-method]')].map((r) => r.dataset.method + ' ' + r.querySelector('[data-slot=share]').textContent);",
      ),
      ["credit 55%", "card 18%", "cash 17%", "transfer 11%"],
    );
    assert.deepEqual(
      await s.execute(
        "return [...document.querySelectorAll('[data-testid=summary-top] [data-slot=product-name]')].map((c) => c.textContent);",
      ),
      [LONG_PRODUCT, "Pan de caja", "Refresco 600ml", "Venta general"],
    );
    assert.match(await textOf(s, "[data-testid=summary-hours]"), /4 ventas/);
    await assertFits(s, "[data-testid=reports-screen]");
    await shot(s, "reports-06-summary");

    // The cash cuts: the first register, 10 short.
    await s.click(await button(s, "Cortes de caja"));
    await waitText(s, "[data-testid=sessions-count]", "1 corte");
    await waitText(s, `[data-session="${day.first.id}"] [data-slot=difference]`, "-$10.00");
    await assertFits(s, "[data-testid=reports-screen]");
    await shot(s, "reports-07-cuts");
    await s.click(await s.find(`[data-session="${day.first.id}"] td`));
    await s.waitForSelector("[data-testid=session-difference-note]");
    assert.equal(
      await textOf(s, "[data-testid=session-difference-note]"),
      "Hay menos efectivo del esperado en caja (faltante).",
    );
    assert.equal(
      await s.execute(
        "return document.querySelectorAll('[data-testid=cash-session-detail] [data-movement]').length;",
      ),
      2,
    );
    await assertFits(s, "[data-testid=cash-session-detail]");
    await shot(s, "reports-08-cut-detail");
    await press(s, [KEY.escape]);
    await gone(s, "[data-testid=cash-session-detail]");

    // The export dialog fits the window too.
    await s.click(await button(s, "Exportar"));
    await s.waitForSelector("[data-testid=export-dialog]");
    await assertFits(s, "[data-testid=export-dialog]");
    await shot(s, "reports-09-export");
  });
});

test("'Este mes' exported in both formats lands in the Downloads folder", async () => {
  const dir = freshFolder();
  const { refresco, pan, pack } = seed(dir);
  // A busy day: its list of sales (over 1 MB of JSON) is long enough to
  // reach the page fetched from the window's scheme, not as a value, and in
  // parts where the machine has more than one core.
  kestoCall(
    dir,
    Array.from({ length: 1200 }, () => [
      "create_sale",
      sale("cash", [line(refresco, 1), line(pan, 1), line(pack, 1)], { amount_received: 200 }),
    ]),
  );
  const now = new Date();
  const pad = (n) => String(n).padStart(2, "0");
  const today = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
  const first = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-01`;
  const base = first === today ? `Kesto - Reporte ${today}` : `Kesto - Reporte ${first} a ${today}`;
  const s = await open(dir);
  await closeAfter(s, "reports-export-failure", async () => {
    await openReports(s);
    await waitText(s, "[data-testid=today-count]", "1205");
    assert.equal(await textOf(s, "[data-testid=today-total]"), "$230657.00");
    assert.deepEqual(
      await s.execute(
        "return window.webkit.messageHandlers.kesto.postMessage({cmd: 'get_today_sales', args: {}}).then((r) => Object.keys(r));",
      ),
      ["$answer"],
    );
    // Such an answer comes as the addresses of its parts, each fetched and
    // inflated by an answer worker, off the page's thread, and parsed by the
    // page: the worker the page's script names, run in this window, hands
    // over each part's JSON text, a list of the day's sales in order.
    const listed = one(dir, "get_today_sales");
    const read = await s.execute(`return (async () => {
      const main = document.querySelector("script[type=module][src]").src;
      const script = (await (await fetch(main)).text()).match(/\\/assets\\/answer-worker-[\\w-]+\\.js/)[0];
      const { $answer } = await window.webkit.messageHandlers.kesto.postMessage({ cmd: "get_today_sales", args: {} });
      const worker = new Worker(script, { type: "module" });
      const lists = [];
      for (const [part, address] of $answer.entries()) {
        const data = await new Promise((resolve, reject) => {
          worker.onerror = (e) => reject(new Error(e.message));
          worker.onmessage = (e) => resolve(e.data);
          worker.postMessage({ id: 1, part, address: new URL(address, location.href).href });
        });
        lists.push([data.id, data.part, JSON.parse(new TextDecoder().decode(data.bytes))]);
      }
      worker.terminate();
      return lists;
    })();`);
    assert.equal(read.length > 1, availableParallelism() > 1);
    assert.deepEqual(
      read.map(([id, part]) => [id, part]),
      read.map((_, part) => [1, part]),
    );
    assert.deepEqual(
      read.flatMap(([, , list]) => list),
      listed,
    );
    await s.click(await button(s, "Exportar"));
    await s.waitForSelector("[data-testid=export-dialog]");
    await s.click(await button(s, "Exportar", "[data-testid=export-dialog] form"));
    await s.waitForSelector("[data-testid=export-result]");
    await waitText(s, "[data-testid=export-name]", `Descargas › ${base}.xlsx`);
    assert.match(await textOf(s, "[data-testid=export-total]"), /^Listo: [\d,]+ registros$/);
    await assertFits(s, "[data-testid=export-dialog]");
    await shot(s, "reports-10-export-xlsx");
    assert.ok(existsSync(join(DOWNLOADS, `${base}.xlsx`)), readdirSync(DOWNLOADS).join(", "));

    await s.click(await button(s, "Exportar otro", "[data-testid=export-dialog]"));
    await s.click(await s.find("[data-testid=export-dialog] [data-format=csv]"));
    await s.click(await button(s, "Exportar", "[data-testid=export-dialog] form"));
    await waitText(s, "[data-testid=export-name]", `Descargas › ${base}`);
    await shot(s, "reports-11-export-csv");
    const folder = join(DOWNLOADS, base);
    assert.ok(existsSync(folder));
    assert.ok(readdirSync(folder).includes("ventas.csv"), readdirSync(folder).join(", "));
    // Nothing was written anywhere else in the home folder.
    assert.deepEqual(readdirSync(DOWNLOADS).sort(), [base, `${base}.xlsx`].sort());
  });
});
