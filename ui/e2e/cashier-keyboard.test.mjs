// A cashier's day with the keyboard alone, on a machine left in English:
// open the register, scan and search products, change quantities, charge in
// cash, print the ticket from "Venta completada", sell on credit to a chosen
// customer, close the register and open the next shift, and look the day
// up in "Historial" from a date typed in. The session's mouse calls (and WebDriver's typing into an
// element, which moves the focus there first) are taken away: a step that
// needs the mouse fails the test. Each key goes to whatever holds the focus,
// and before every key the test checks that the focus is where a cashier
// would expect it.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { shot, useProgram } from "./program.mjs";
import {
  KEY,
  chord,
  closeAfter,
  focused,
  gone,
  kestoCall,
  one,
  press,
  cartLines,
  customerRecord,
  saleProduct,
  storeRecord,
  textOf,
  waitText,
} from "./page.mjs";
import { startTestCups, waitForJobs } from "./test-cups.mjs";

const QUEUE = "tickets";
const CASHIER = "Maria Guadalupe Hernandez";

let scheduler;
before(async () => {
  scheduler = await startTestCups([QUEUE]);
  // Inherited by WebKitWebDriver, so by the program it starts.
  process.env.CUPS_SERVER = scheduler.server;
  // A machine whose locale is not Mexican Spanish: the screens must not follow it.
  process.env.LANG = "C.UTF-8";
  process.env.LC_ALL = "C.UTF-8";
  delete process.env.LANGUAGE;
});
after(() => scheduler?.stop());

const { freshFolder, open } = useProgram();

function withoutMouse(s) {
  for (const name of ["click", "type", "clear"]) {
    s[name] = () => {
      throw new Error(`the step needed the mouse (${name})`);
    };
  }
}

const typeKeys = (s, text) => press(s, [...text]);

// What holds the focus: its id, its test id, its accessible name, its text.
function focusedThing(s) {
  return s.execute(`
    const e = document.activeElement;
    if (!e || e === document.body) return "nothing";
    return e.id || e.dataset.testid || e.getAttribute("aria-label") || e.textContent.trim();`);
}

async function focusIs(s, expected) {
  await s.waitFor(`the focus on "${expected}"`, async () => (await focusedThing(s)) === expected);
}

async function focusMatches(s, css) {
  return s.execute("return !!document.activeElement?.matches(arguments[0]);", [css]);
}

// Tab (Shift+Tab with `back`) until `reached`, as a person walks a screen;
// at most `max` presses.
async function tabUntil(s, what, reached, { back = false, max = 30 } = {}) {
  for (let i = 0; ; i++) {
    if (await reached()) return;
    assert.ok(i < max, `${what} not reached with ${max} presses of Tab`);
    if (back) await chord(s, KEY.shift, KEY.tab);
    else await press(s, [KEY.tab]);
  }
}

const tabTo = (s, css, options) => tabUntil(s, css, () => focusMatches(s, css), options);

const tabToName = (s, name, options) =>
  tabUntil(s, `"${name}"`, async () => (await focusedThing(s)) === name, options);

async function lines(s, n) {
  await s.waitFor(`${n} lines in the cart`, async () => (await cartLines(s)) === n);
}

test("a cashier's day with the keyboard alone", async () => {
  const dir = freshFolder();
  const [, refresco, pan, queso, carmen, settings] = kestoCall(dir, [
    ["save_store", storeRecord("Abarrotes Lupita")],
    ["create_product", saleProduct("7501000000011", "Refresco 600ml", 18.5)],
    ["create_product", saleProduct("7501000000028", "Pan de caja", 42)],
    ["create_product", saleProduct("2000000000015", "Queso Oaxaca", 129.9, true)],
    ["create_customer", customerRecord({ name: "Doña Carmen", credit_limit: 500 })],
    ["get_settings"],
  ]);
  one(dir, "update_settings", {
    settings: {
      ...settings,
      printer_enabled: true,
      printer_name: QUEUE,
      printer_width: 58,
      printer_auto_print: false,
      printer_open_drawer: false,
      printer_copies: 1,
    },
  });

  const s = await open(dir);
  withoutMouse(s);
  await closeAfter(s, "keyboard-failure", async () => {
    // The page asks for Mexican Spanish itself.
    assert.equal(await s.execute("return navigator.language;"), "es-MX");

    // The register is opened from the dialog that shows by itself; then the
    // search box holds the cursor.
    await s.waitForSelector("[data-testid=open-cash-dialog]");
    await focused(s, "open-amount");
    await chord(s, KEY.shift, KEY.tab);
    await focused(s, "open-cashier");
    await typeKeys(s, `${CASHIER}${KEY.tab}`);
    await focused(s, "open-amount");
    await typeKeys(s, `500${KEY.enter}`);
    await gone(s, "[data-testid=open-cash-dialog]");
    await focusIs(s, "pos-search");
    const session = one(dir, "get_open_session");
    assert.deepEqual([session.opening_amount, session.cashier_name], [500, CASHIER]);
    // The header has room for the whole name at 1024 px: it is not cut.
    await waitText(s, "[data-testid=cash-label]", `Caja abierta · ${CASHIER}`);
    assert.equal(
      await s.execute(
        "const e = document.querySelector('[data-testid=cash-label]'); return e.scrollWidth > e.clientWidth;",
      ),
      false,
    );

    // Two products scanned, the third searched by its name.
    await typeKeys(s, `${refresco.barcode}${KEY.enter}`);
    await lines(s, 1);
    await typeKeys(s, `${pan.barcode}${KEY.enter}`);
    await lines(s, 2);
    await typeKeys(s, "Queso");
    await s.waitForSelector("[data-testid=pos-search-results]");
    await press(s, [KEY.enter]);
    await lines(s, 3);
    await shot(s, "keyboard-01-cart");

    // One more refresco with its line's "+", and the cheese weighed.
    await tabTo(s, `[data-line^="prod-${refresco.id}-"] [data-action=plus]`);
    await focusIs(s, "Aumentar cantidad");
    await press(s, [KEY.enter]);
    await waitText(s, `[data-line^="prod-${refresco.id}-"] [data-slot=line-total]`, "$37.00");
    await tabTo(s, `[data-line^="prod-${queso.id}-"] [data-slot=quantity-input]`);
    await chord(s, KEY.ctrl, "a");
    await typeKeys(s, `0.755${KEY.enter}`);
    await waitText(s, "[data-testid=cart-total]", "$177.07");

    // Cash, with change.
    await press(s, [KEY.f4]);
    await s.waitForSelector("[data-testid=payment-dialog]");
    await focused(s, "pay-received");
    await typeKeys(s, `200${KEY.enter}`);
    await s.waitForSelector("[data-testid=sale-complete]");
    await waitText(s, "[data-testid=sale-change]", "$22.93");

    // The ticket printed from "Venta completada"; then Enter starts the next sale.
    await focusIs(s, "Nueva venta");
    await press(s, [KEY.tab]);
    await focusIs(s, "Imprimir ticket");
    await press(s, [KEY.enter]);
    await s.waitFor(
      "the ticket printed",
      async () => (await textOf(s, "[data-testid=print-message]")) === "Ticket impreso",
    );
    await focusIs(s, "Nueva venta");
    await shot(s, "keyboard-02-printed");
    const [ticket] = await waitForJobs(scheduler.captures[QUEUE], 1);
    const [cashSale] = one(dir, "get_today_sales");
    assert.ok(ticket.includes(Buffer.from(`Folio: ${cashSale.folio}`)));
    await press(s, [KEY.enter]);
    await gone(s, "[data-testid=sale-complete]");
    await focusIs(s, "pos-search");

    // On credit to Doña Carmen: "Fiado" is just before the cash field, the
    // customer is found and chosen, and Enter charges.
    await typeKeys(s, `${pan.barcode}${KEY.enter}`);
    await lines(s, 1);
    await press(s, [KEY.f4]);
    await s.waitForSelector("[data-testid=payment-dialog]");
    await focused(s, "pay-received");
    await chord(s, KEY.shift, KEY.tab);
    await focusIs(s, "Fiado");
    await press(s, [KEY.enter]);
    await focused(s, "pay-customer-search");
    await typeKeys(s, "Carmen");
    await s.waitForSelector(`[data-customer="${carmen.id}"]`);
    await press(s, [KEY.tab]);
    assert.ok(await focusMatches(s, `[data-customer="${carmen.id}"]`));
    await press(s, [KEY.enter]);
    await focused(s, "pay-down");
    await waitText(s, "[data-testid=credit-would-owe]", "$42.00");
    await shot(s, "keyboard-03-credit");
    await press(s, [KEY.enter]);
    await s.waitForSelector("[data-testid=sale-complete]");
    const credit = one(dir, "get_today_sales").find((x) => x.payment_method === "credit");
    assert.equal(credit.customer_id, carmen.id);
    assert.equal(credit.total, 42);
    await focusIs(s, "Nueva venta");
    await press(s, [KEY.enter]);
    await gone(s, "[data-testid=sale-complete]");

    // The close from the header's "Corte", a few Shift+Tabs above the
    // search: the count, "Cerrar caja", and Enter on "Aceptar" brings the
    // next shift's opening; once it is open, the search has the cursor back.
    await focusIs(s, "pos-search");
    await tabToName(s, "Corte", { back: true, max: 15 });
    await press(s, [KEY.enter]);
    await s.waitForSelector("[data-testid=close-cash-dialog]");
    await waitText(s, "[data-testid=expected-cash]", "$677.07");
    await focused(s, "close-counted");
    await typeKeys(s, "677.07");
    await tabToName(s, "Cerrar caja", { max: 4 });
    await press(s, [KEY.enter]);
    await s.waitFor("the closed register", async () =>
      (await textOf(s, "[data-testid=close-cash-dialog]")).includes("Caja cerrada"),
    );
    await focusIs(s, "Aceptar");
    await shot(s, "keyboard-04-closed");
    await press(s, [KEY.enter]);
    await s.waitForSelector("[data-testid=open-cash-dialog]");
    const cut = one(dir, "list_cash_sessions", { page: 1, perPage: 10 }).items[0];
    assert.deepEqual([cut.status, cut.closing_amount, cut.difference], ["closed", 677.07, 0]);
    await focused(s, "open-amount");
    await typeKeys(s, `300${KEY.enter}`);
    await gone(s, "[data-testid=open-cash-dialog]");
    await focusIs(s, "pos-search");
    assert.equal(one(dir, "get_open_session").opening_amount, 300);

    // "Historial" from the 13th of last month, typed day first into its
    // date field: the field reads day/month/year on this English machine
    // (typed month first, the value would be another date or none).
    await chord(s, KEY.ctrl, "5");
    await s.waitForSelector("[data-testid=current-view][data-view=reports]");
    await tabTo(s, "[data-key=history]");
    await press(s, [KEY.enter]);
    await s.waitForSelector("#history-from");
    await tabTo(s, "#history-from");
    const [year, month] = await s.execute(
      "const d = new Date(); d.setDate(1); d.setMonth(d.getMonth() - 1); return [d.getFullYear(), d.getMonth() + 1];",
    );
    const mm = String(month).padStart(2, "0");
    // Right moves from one part of the field to the next.
    await press(s, ["1", "3", KEY.right, ...mm, KEY.right, ...String(year)]);
    await s.waitFor(
      "the date typed",
      async () =>
        (await s.execute("return document.querySelector('#history-from').value;")) ===
        `${year}-${mm}-13`,
    );
    await waitText(s, "[data-testid=history-count]", "2 ventas");
    await shot(s, "keyboard-05-history");
  });
});
