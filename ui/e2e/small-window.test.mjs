// Every list and the busiest dialogs at the window's smallest size, 960 x 600,
// with names of 110 characters and more (the forms set no limit): a long name
// is cut with an ellipsis and shows whole in its tooltip, and never pushes a
// row's figures or its actions out of the window; a number field shows its
// whole figure; a dialog taller than the window scrolls its body while its
// buttons stay in view.
import { test } from "node:test";
import assert from "node:assert/strict";
import { shot, useProgram } from "./program.mjs";
import {
  KEY,
  button,
  closeAfter,
  gone,
  kestoCall,
  one,
  press,
  customerRecord,
  productRecord,
  storeRecord,
  waitText,
} from "./page.mjs";

// A print scheduler that cannot be reached (nothing listens on port 1): the
// printer list cannot be read. Set before the driver starts, so the program
// it launches inherits it.
process.env.CUPS_SERVER = "127.0.0.1:1";
const { freshFolder, open } = useProgram();

const long = (start) => `${start} ${"de la casa de abarrotes del centro ".repeat(4)}`.slice(0, 110);
const PRODUCT = long("Refresco de cola sabor original edición especial");
const BULK = long("Queso Oaxaca de hebra artesanal a granel");
const CATEGORY = long("Bebidas, refrescos, aguas y jugos");
const BRAND = long("Embotelladora y Comercializadora");
const SUPPLIER = long("Distribuidora de Abarrotes y Productos Lácteos");
const CUSTOMER = long("María Guadalupe Hernández de la Garza Villarreal");
const PHONE = long("55 1234 5678 o el de su hija");
const CASHIER = long("Rosa María Guadalupe Fernández Castañeda");
const USER = long("José Luis Martínez Villaseñor");
const BUYER = long("Comercializadora Internacional de Productos Básicos");

function seed(dir) {
  const [, category, supplier] = kestoCall(dir, [
    ["save_store", storeRecord("Abarrotes Lupita")],
    ["create_category", { name: CATEGORY }],
    [
      "create_supplier",
      {
        supplier: {
          id: null,
          name: SUPPLIER,
          contact_name: CUSTOMER,
          contact_phone: PHONE,
          visit_day: null,
          payment_terms: long("Crédito a quince días"),
          notes: null,
          is_active: true,
        },
      },
    ],
  ]);
  const [refresco, queso, customer] = kestoCall(dir, [
    [
      "create_product",
      productRecord({
        barcode: "7501000000011",
        name: PRODUCT,
        brand: BRAND,
        category_id: category.id,
        supplier_id: supplier.id,
        sale_price: 18.5,
        cost_price: 12.25,
      }),
    ],
    [
      "create_product",
      productRecord({
        barcode: "2000000000015",
        name: BULK,
        unit: "kg",
        is_bulk: true,
        sale_price: 129.9,
        initial_stock: 12.5,
      }),
    ],
    ["create_customer", customerRecord({ name: CUSTOMER, phone: PHONE, credit_limit: 5000 })],
    [
      "create_user",
      {
        user: {
          name: USER,
          role: "cashier",
          pin: null,
          is_active: true,
          can_cancel_sale: true,
          can_cash_movement: true,
          can_close_register: true,
          can_edit_products: true,
          can_manage_purchases: true,
          can_view_reports: true,
          can_give_credit: true,
          can_discount: true,
        },
      },
    ],
    [
      "create_purchase_order",
      {
        input: {
          supplier_id: supplier.id,
          supplier_name: null,
          payment_method: "cash",
          amount_paid: 10,
          notes: null,
          items: [{ product_id: null, product_name: PRODUCT, quantity: 2, cost_price: 99.9 }],
        },
      },
    ],
  ]);
  // A closed register (a cut in the history) and an open one with a sale.
  const first = one(dir, "open_cash_session", {
    input: { opening_amount: 500, cashier_name: CASHIER },
  });
  const line = {
    product_id: refresco.id,
    item_name: refresco.name,
    item_barcode: refresco.barcode,
    item_unit: "pz",
    quantity: 2,
    unit_price: refresco.sale_price,
    unit_cost: null,
    discount: 0,
    is_generic: false,
  };
  kestoCall(dir, [
    [
      "create_sale",
      {
        input: {
          payment_method: "card",
          amount_received: null,
          payment_reference: null,
          customer_info: BUYER,
          customer_id: null,
          user_id: null,
          items: [line],
          notes: null,
        },
      },
    ],
    ["close_cash_session", { sessionId: first.id, input: { closing_amount: 537, notes: null } }],
  ]);
  // The open register, with enough movements to make its cut taller than
  // the window.
  const second = one(dir, "open_cash_session", {
    input: { opening_amount: 300, cashier_name: CASHIER },
  });
  kestoCall(
    dir,
    [1, 2, 3, 4, 5, 6].map((n) => [
      "add_cash_movement",
      {
        movement: {
          session_id: second.id,
          movement_type: n % 2 ? "entry" : "withdrawal",
          amount: 10 * n,
          reason: long(`Movimiento ${n}, cambio de monedas`),
        },
      },
    ]),
  );
  return { queso, customer };
}

// Asks for a window size and waits until the page has it.
async function resize(s, width, height) {
  await s.windowRect(width, height);
  await s.waitFor(
    `a window of ${width} x ${height}`,
    async () =>
      JSON.stringify(await s.execute("return [window.innerWidth, window.innerHeight];")) ===
      JSON.stringify([width, height]),
  );
}

// Within `scope`: every table cell, button and field inside the window's
// width, no box scrolling sideways, and every cut text cut with an ellipsis
// and whole in a tooltip (its own or its cell's). A text's own width is read
// from a range over it: a table cell's scrollWidth never tells it is cut.
const LAYOUT_PROBLEMS = `
  const root = document.querySelector(arguments[0]);
  if (!root) return ["no " + arguments[0]];
  const out = [];
  const W = document.documentElement.clientWidth;
  const say = (what, el) => out.push(what + ": " + el.tagName + " " + (el.textContent || el.value || "").trim().slice(0, 40));
  const range = document.createRange();
  for (const el of root.querySelectorAll("*")) {
    const r = el.getBoundingClientRect();
    if (r.width <= 1 || r.height <= 1) continue;
    const style = getComputedStyle(el);
    if (el.matches("td, th, button, input") && (r.right > W + 1 || r.left < -1)) say("outside the window", el);
    if (el.scrollWidth > el.clientWidth + 1 && style.overflowX !== "visible" && style.textOverflow !== "ellipsis" && el.tagName !== "INPUT" && el.tagName !== "TEXTAREA")
      say("scrolls sideways", el);
    if (style.textOverflow === "ellipsis" && style.overflowX !== "visible") {
      range.selectNodeContents(el);
      const room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      if (range.getBoundingClientRect().width > room + 0.5) {
        const tip = el.closest("[title]")?.title ?? "";
        if (!tip.includes(el.textContent.trim())) say("cut without its tooltip", el);
      }
    }
  }
  return out;`;

async function assertFits(s, scope) {
  const problems = await s.execute(LAYOUT_PROBLEMS, [scope]);
  const size = await s.execute("return innerWidth + ' x ' + innerHeight;");
  assert.deepEqual(problems, [], `${scope} at ${size}`);
}

// The cells of every row in `scope`: the last one (the figures' and the
// row menu's end) lies inside the window.
async function assertRowsEnd(s, scope, rows) {
  const ends = await s.execute(
    `return [...document.querySelectorAll(arguments[0] + " tbody tr")].map((tr) => Math.round(tr.lastElementChild.getBoundingClientRect().right));`,
    [scope],
  );
  assert.equal(ends.length, rows, `rows in ${scope}`);
  const width = await s.execute("return document.documentElement.clientWidth;");
  for (const end of ends) assert.ok(end <= width, `${scope}: a row ends at ${end} of ${width}`);
}

// Number fields in view show all of their figure: its text fits the box
// left beside the padding, and no spin arrows take a part of it.
const CRAMPED_NUMBERS = `
  const canvas = document.createElement("canvas").getContext("2d");
  const out = [];
  for (const el of document.querySelectorAll("input[type=number]")) {
    if (el.getClientRects().length === 0 || el.value === "") continue;
    const style = getComputedStyle(el);
    canvas.font = style.font;
    const room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    if (canvas.measureText(el.value).width > room || style.appearance !== "textfield")
      out.push(el.value + " in " + (el.id || el.dataset.slot) + ": " + Math.round(room) + " px, " + style.appearance);
  }
  return out;`;

// The element is on screen and nothing covers it: a click at its middle
// lands on it.
async function assertInView(s, css) {
  const state = await s.execute(
    `const b = document.querySelector(arguments[0]);
     if (!b) return "no button";
     const r = b.getBoundingClientRect();
     if (r.bottom > innerHeight || r.top < 0) return "at " + Math.round(r.top) + "-" + Math.round(r.bottom) + " of " + innerHeight;
     const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
     return hit && b.contains(hit) ? "ok" : "covered by " + (hit ? hit.tagName + " " + hit.className : "nothing");`,
    [css],
  );
  assert.equal(state, "ok", css);
}

test("at 960 x 600 long names keep every row's figures and actions in view, and dialogs their buttons", async () => {
  const dir = freshFolder();
  const { queso, customer } = seed(dir);
  const s = await open(dir);
  await closeAfter(s, "small-failure", async () => {
    await s.waitForSelector("[data-testid=store-name]");

    // Every list, at 1024 x 768 and then at the smallest window.
    for (const [width, height] of [
      [1024, 768],
      [960, 600],
    ]) {
      await resize(s, width, height);
      const at = `${width}`;

      // "Productos": the name takes the room the others leave.
      await s.ctrl("2");
      await s.waitForSelector("[data-testid=product-table] tbody tr");
      const nameWidth = await s.execute(
        "return document.querySelector('[data-testid=product-table] th').getBoundingClientRect().width;",
      );
      assert.ok(nameWidth >= (width === 1024 ? 320 : 260), `the name column: ${nameWidth} px`);
      await assertRowsEnd(s, "[data-testid=product-table]", 2);
      await assertFits(s, "[data-testid=products-screen]");
      await shot(s, `small-${at}-01-products`);

      await s.ctrl("3");
      await s.waitForSelector("[data-supplier]");
      await assertRowsEnd(s, "[data-testid=suppliers-screen]", 1);
      await assertFits(s, "[data-testid=suppliers-screen]");
      await shot(s, `small-${at}-02-suppliers`);
      // The supplier's dialog, with its products beside the form.
      await s.click(await s.find("[data-testid=suppliers-screen] [data-supplier] td"));
      await s.waitForSelector("[data-testid=supplier-products] [data-testid=linked]");
      await assertFits(s, "[data-testid=supplier-form]");
      await assertInView(s, "[data-testid=supplier-form] button[type=submit]");
      await shot(s, `small-${at}-03-supplier-form`);
      await press(s, [KEY.escape]);
      await gone(s, "[data-testid=supplier-form]");

      await s.ctrl("4");
      await s.click(await button(s, "Historial"));
      await s.waitForSelector("[data-order]");
      await assertRowsEnd(s, "[data-testid=purchase-history]", 1);
      await assertFits(s, "[data-testid=purchase-history]");
      await shot(s, `small-${at}-04-purchases`);
      await s.click(await s.find("[data-testid=purchase-history] [data-order] td"));
      await s.waitForSelector("[data-testid=purchase-order-dialog] [title]");
      await assertFits(s, "[data-testid=purchase-order-dialog]");
      await shot(s, `small-${at}-05-purchase-order`);
      await press(s, [KEY.escape]);
      await gone(s, "[data-testid=purchase-order-dialog]");
      await s.click(await button(s, "Pagos Pendientes"));
      await s.waitForSelector("[data-testid=pending-total]");
      await assertFits(s, "[data-testid=pending-payments]");

      await s.ctrl("5");
      await s.click(await button(s, "Ventas del dia"));
      await s.waitForSelector("[data-testid=today-sales] [data-sale]");
      await assertRowsEnd(s, "[data-testid=today-sales]", 1);
      await assertFits(s, "[data-testid=reports-screen]");
      await s.click(await button(s, "Historial"));
      await s.waitForSelector("[data-testid=sales-history] [data-sale]");
      await assertRowsEnd(s, "[data-testid=sales-history]", 1);
      await assertFits(s, "[data-testid=reports-screen]");
      await shot(s, `small-${at}-06-history`);
      await s.click(await s.find("[data-testid=sales-history] [data-sale] td"));
      await s.waitForSelector("[data-testid=sale-detail] [data-slot=item-name]");
      await assertFits(s, "[data-testid=sale-detail]");
      await press(s, [KEY.escape]);
      await gone(s, "[data-testid=sale-detail]");
      await s.click(await button(s, "Resumen"));
      await s.waitForSelector("[data-testid=summary-top] [data-slot=product-name]");
      await assertFits(s, "[data-testid=sales-summary]");
      await s.click(await button(s, "Cortes de caja"));
      await s.waitForSelector("[data-session]");
      await assertRowsEnd(s, "[data-testid=reports-screen]", 1);
      await assertFits(s, "[data-testid=reports-screen]");
      await shot(s, `small-${at}-07-cuts`);

      await s.ctrl("6");
      await s.waitForSelector("[data-customer]");
      await assertRowsEnd(s, "[data-testid=customers-screen]", 1);
      await assertFits(s, "[data-testid=customers-screen]");
      await shot(s, `small-${at}-08-customers`);
      await s.click(await s.find("[data-testid=customers-screen] [data-customer] td"));
      await s.waitForSelector("[data-testid=account-balance]");
      await assertFits(s, "[data-testid=customer-account]");
      await shot(s, `small-${at}-08b-account`);
      await press(s, [KEY.escape]);
      await gone(s, "[data-testid=customer-account]");

      await s.ctrl("7");
      await s.click(await button(s, "Usuarios"));
      await s.waitForSelector("[data-user]");
      await assertRowsEnd(s, "[data-testid=users-panel]", 1);
      await assertFits(s, "[data-testid=users-panel]");
      await shot(s, `small-${at}-09-users`);
    }

    // "Guardar cambios" of the product form, with its details open, stays in
    // view while its body scrolls.
    await s.ctrl("2");
    await s.waitForSelector(`[data-product="${queso.id}"]`);
    await s.click(await s.find(`[data-product="${queso.id}"] td`));
    await s.waitForSelector("[data-testid=product-details-toggle]");
    await s.click(await s.find("[data-testid=product-details-toggle]"));
    await s.waitForSelector("#pf-cost");
    await assertInView(s, "[data-testid=product-form] button[type=submit]");
    await shot(s, "small-10-product-form");
    await press(s, [KEY.escape]);
    await gone(s, "[data-testid=product-form]");

    // The sale screen: a bulk line of 0.7551 kg with a discount, both
    // figures whole in their fields.
    await s.ctrl("1");
    await s.waitForSelector("[data-testid=pos-search]");
    await s.execute("document.activeElement && document.activeElement.blur();");
    await press(s, [..."2000000000015", KEY.enter]);
    const line = `[data-line^="prod-${queso.id}-"]`;
    await s.waitForSelector(`${line} [data-slot=quantity-input]`);
    const weight = await s.find(`${line} [data-slot=quantity-input]`);
    await s.clear(weight);
    await s.type(weight, `0.7551${KEY.enter}`);
    // 129.90 x 0.7551 = 98.087...
    await waitText(s, `${line} [data-slot=line-total]`, "$98.09");
    const discount = await s.find(`${line} [data-slot=discount-input]`);
    await s.type(discount, `88.88${KEY.enter}`);
    await waitText(s, `${line} [data-slot=line-total]`, "$9.21");
    // The quantity reads as charged everywhere it shows.
    await waitText(s, `${line} [data-slot=line-detail]`, "$129.90 x 0.7551 kg · descuento -$88.88");
    await waitText(s, "[data-testid=cart-count]", "0.7551");
    assert.deepEqual(await s.execute(CRAMPED_NUMBERS), []);
    await assertFits(s, "[data-testid=cart]");
    await shot(s, "small-11-cart");

    // The payment dialog's credit section: "Registrar fiado" stays in view.
    await press(s, [KEY.f4]);
    await s.waitForSelector("[data-testid=payment-dialog]");
    await s.click(await s.find("[data-method=credit]"));
    await s.waitForSelector("#pay-customer-search");
    await s.type(await s.find("#pay-customer-search"), "Guadalupe");
    const option = `[data-testid=payment-dialog] [data-customer="${customer.id}"]`;
    await s.waitForSelector(option);
    await s.click(await s.find(option));
    await s.waitForSelector("[data-testid=credit-customer]");
    await s.type(await s.find("#pay-down"), "1234.56");
    // The field typed in shows above the buttons, not under them.
    await assertInView(s, "#pay-down");
    assert.deepEqual(await s.execute(CRAMPED_NUMBERS), []);
    await assertInView(s, "[data-testid=payment-submit]");
    await shot(s, "small-12-payment-credit");
    await press(s, [KEY.escape]);
    await gone(s, "[data-testid=payment-dialog]");

    // The cash cut: "Cerrar caja" stays in view.
    await s.click(await s.find("button[aria-label=Corte]"));
    await s.waitForSelector("#close-counted");
    await s.type(await s.find("#close-counted"), "123456.78");
    await s.waitForSelector("[data-testid=count-difference]");
    assert.deepEqual(await s.execute(CRAMPED_NUMBERS), []);
    await assertInView(
      s,
      "[data-testid=close-cash-dialog] [data-slot=dialog-footer] button:last-child",
    );
    await shot(s, "small-13-cash-cut");
    await press(s, [KEY.escape]);
    await gone(s, "[data-testid=close-cash-dialog]");

    // A purchase line's quantity and cost, whole.
    await s.ctrl("4");
    await s.click(await button(s, "Nueva Compra"));
    await s.waitForSelector("#purchase-product-search");
    await s.click(await s.find("#purchase-product-search"));
    await press(s, [..."2000000000015", KEY.enter]);
    await s.waitForSelector("[data-testid=new-purchase] [data-field=quantity]");
    const quantity = await s.find("[data-testid=new-purchase] [data-field=quantity]");
    await s.clear(quantity);
    await s.type(quantity, "1250.755");
    await s.type(await s.find("[data-testid=new-purchase] [data-field=cost]"), "12345.67");
    assert.deepEqual(await s.execute(CRAMPED_NUMBERS), []);
    await assertFits(s, "[data-testid=new-purchase]");
    await shot(s, "small-14-purchase-lines");

    // The printer tab says the list could not be read, not that no printer
    // is installed, and says it again after a retry that fails too.
    await s.ctrl("7");
    await s.click(await button(s, "Impresora"));
    await waitText(
      s,
      "[data-testid=printers-failed] p + p",
      "No se pudieron leer las impresoras del sistema",
    );
    assert.equal(
      await s.execute("return !!document.querySelector('[data-testid=no-printers]');"),
      false,
    );
    // The retry reads the list again (its failed answers are counted: the
    // box stays up between the two reads, so its presence alone proves
    // nothing), and the failure is still said after it.
    await s.execute(`
      const bridge = window.webkit.messageHandlers.kesto;
      const post = bridge.postMessage.bind(bridge);
      window.__printerReads = 0;
      bridge.postMessage = (m) => {
        const answer = post(m);
        if (m && m.cmd === "list_printers") answer.catch(() => window.__printerReads++);
        return answer;
      };`);
    await s.click(await button(s, "Reintentar", "[data-testid=printers-failed]"));
    await s.waitFor(
      "the printers read again",
      async () => (await s.execute("return window.__printerReads;")) >= 1,
    );
    await s.waitForSelector("[data-testid=printers-failed]");
    await assertFits(s, "[data-testid=printer-panel]");
    await shot(s, "small-15-printers-failed");
  });
});
