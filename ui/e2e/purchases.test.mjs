// The owner's purchases in the real window: a supplier registered with its
// weekly visits and a product it delivers, a purchase of three catalogue
// products and a freight line paid in part, and the rest paid from
// "Pagos Pendientes" until the supplier owes nothing. Stock, costs and what
// is owed are read back from the data folder with kesto-call.
//
// The names are long on purpose: every screen must hold them at 1024 x 768.
import { test } from "node:test";
import assert from "node:assert/strict";
import { shot, useProgram } from "./program.mjs";
import {
  KEY,
  closeAfter,
  button,
  byText,
  focused,
  gone,
  kestoCall,
  one,
  press,
  productRecord,
  storeRecord,
  textOf,
  toastCoversNothing,
  waitText,
} from "./page.mjs";

const { freshFolder, open } = useProgram();

const SUPPLIER =
  "Distribuidora de Abarrotes y Productos Lácteos del Centro Hermanos Rodríguez Martínez S.A. de C.V.";
const OTHER_SUPPLIER =
  "Comercializadora Internacional de Bebidas Refrescantes, Aguas Purificadas y Jugos Naturales del Bajío S. de R.L.";
const LONG_PRODUCT =
  "Leche entera ultrapasteurizada deslactosada con vitaminas A y D, paquete económico de doce envases de un litro cada uno";

function product(barcode, name, cost, stock, bulk = false) {
  return productRecord({
    barcode,
    name,
    sale_price: 50,
    cost_price: cost,
    unit: bulk ? "kg" : "pz",
    is_bulk: bulk,
    initial_stock: stock,
  });
}

// The newest toast's text.
async function toastSays(s, expected) {
  await s.waitFor(`the toast "${expected}"`, () =>
    s.execute(
      "return [...document.querySelectorAll('[data-sonner-toast]')].some((t) => t.textContent.includes(arguments[0]));",
      [expected],
    ),
  );
}

// Toasts stay a few seconds; before a step that brings another, a person
// waits for them to go, and so does the test.
async function noToasts(s) {
  await s.waitFor(
    "the toasts to go",
    async () => !(await s.execute("return !!document.querySelector('[data-sonner-toast]');")),
  );
}

// Nothing of the view may spill out of the window sideways, and every text
// cut short must end in an ellipsis (a title then holds the whole text).
async function fitsTheWindow(s, what) {
  const problems = await s.execute(`
    const out = [];
    const width = document.documentElement.clientWidth;
    if (document.documentElement.scrollWidth > width) out.push('page wider than the window');
    for (const el of document.querySelectorAll('body *')) {
      if (!el.getClientRects().length) continue;
      const r = el.getBoundingClientRect();
      if (r.width && r.right > width + 1) out.push('off to the right: ' + el.tagName + ' ' + (el.textContent || '').slice(0, 40));
      const style = getComputedStyle(el);
      const clips = style.overflowX === 'hidden' || style.overflow === 'hidden';
      // Texts kept for screen readers only are 1 px wide on purpose.
      if (clips && r.width > 1 && el.scrollWidth > el.clientWidth + 1 && el.children.length === 0 && style.textOverflow !== 'ellipsis')
        out.push('cut without ellipsis: ' + (el.textContent || '').slice(0, 40));
    }
    return out.slice(0, 8);
  `);
  assert.deepEqual(problems, [], `${what}: ${problems.join("; ")}`);
}

test("an owner's supplier, purchase and payments", async () => {
  const dir = freshFolder();
  const [, , leche, cafe, queso] = kestoCall(dir, [
    ["save_store", storeRecord("Abarrotes Lupita")],
    ["open_cash_session", { input: { opening_amount: 500, cashier_name: "Lupita" } }],
    ["create_product", product("7501000000011", LONG_PRODUCT, 180, 4)],
    ["create_product", product("7501000000028", "Café soluble clásico 200 g", null, 0)],
    ["create_product", product("2000000000015", "Queso Oaxaca a granel", 95.5, 2.5, true)],
    [
      "create_supplier",
      {
        supplier: {
          id: null,
          name: OTHER_SUPPLIER,
          contact_name: null,
          contact_phone: "55 1111 2222 ext. 3344 (oficina central, preguntar por compras)",
          visit_day: "los martes temprano",
          payment_terms: "Crédito a 30 días con documento firmado",
          notes: null,
          is_active: true,
        },
      },
    ],
  ]);

  const s = await open(dir);
  await closeAfter(s, "purchases-failure", async () => {
    await s.waitForSelector("[data-testid=store-name]");

    // The suppliers view, with the other supplier's hand-typed visit text.
    await s.ctrl("3");
    await s.waitForSelector("[data-testid=suppliers-screen] [data-supplier]");
    await waitText(s, "[data-supplier] [data-slot=visit-days]", "los martes temprano");
    await fitsTheWindow(s, "the suppliers view");
    await shot(s, "purchases-01-suppliers");

    // A new supplier with its weekly visits, Monday, Wednesday and Friday.
    await s.click(await button(s, "Nuevo proveedor"));
    await s.waitForSelector("[data-testid=supplier-form]");
    await focused(s, "sf-name");
    await s.type(await s.find("#sf-name"), `  ${SUPPLIER} `);
    await s.type(await s.find("#sf-contact"), "Don Ramiro Gutiérrez");
    await s.type(await s.find("#sf-phone"), "55 1234 5678");
    await s.click(await s.find("#visit-mode"));
    await s.click(await byText(s, "[role=option]", "Días de la semana"));
    for (const day of [5, 1, 3]) {
      await s.click(await s.find(`[data-testid=visit-schedule] [data-day="${day}"]`));
    }
    await waitText(s, "[data-testid=visit-description]", "Lunes, Miércoles y Viernes");
    await s.type(await s.find("#sf-terms"), "Contado");
    await fitsTheWindow(s, "the new supplier");
    await shot(s, "purchases-02-new-supplier");
    await s.click(await button(s, "Crear proveedor"));
    await gone(s, "[data-testid=supplier-form]");
    await toastSays(s, "Proveedor guardado");
    const suppliers = one(dir, "list_suppliers");
    const mine = suppliers.find((x) => x.name === SUPPLIER);
    assert.ok(mine, "the supplier was stored with its name trimmed");
    assert.equal(mine.visit_day, '{"type":"weekly","days":[1,3,5]}');
    assert.equal(mine.contact_phone, "55 1234 5678");
    await waitText(
      s,
      `[data-supplier="${mine.id}"] [data-slot=visit-days]`,
      "Lunes, Miércoles y Viernes",
    );

    // Editing it: its schedule comes back, and it is linked to the cheese
    // with the supplier's own cost and code, by scanning the code.
    await s.click(await s.find(`[data-supplier="${mine.id}"] td`));
    await s.waitForSelector("[data-testid=supplier-products]");
    await waitText(s, "[data-testid=visit-description]", "Lunes, Miércoles y Viernes");
    await waitText(s, "[data-testid=linked]", "Sin productos vinculados");
    const picker = await s.find("[data-testid=supplier-products] input");
    await s.click(picker);
    await press(s, [..."2000000000015", KEY.enter]);
    await s.waitForSelector("[data-testid=pending-link]");
    const linkCost = await s.find("#link-cost");
    await s.clear(linkCost);
    await s.type(linkCost, "90");
    await s.type(await s.find("#link-sku"), "QO-KG");
    await s.click(await button(s, "Vincular"));
    await s.waitForSelector(`[data-linked="${queso.id}"]`);
    await toastSays(s, "Producto vinculado");
    // A product with a long name, found by name this time.
    await s.type(picker, "ultrapasteurizada");
    await s.waitForSelector("[data-slot=product-picker-list] [role=option]");
    await fitsTheWindow(s, "the product picker");
    await shot(s, "purchases-03-supplier-products");
    await s.click(await s.find(`[data-slot=product-picker-list] [data-product="${leche.id}"]`));
    await s.click(await button(s, "Vincular"));
    await s.waitForSelector(`[data-linked="${leche.id}"]`);
    await fitsTheWindow(s, "the supplier's products");
    assert.deepEqual(
      one(dir, "get_supplier_products", { supplierId: mine.id }).map((l) => [
        l.product_id,
        l.supplier_cost,
        l.supplier_sku,
      ]),
      [
        [leche.id, 180, null],
        [queso.id, 90, "QO-KG"],
      ],
    );
    await press(s, [KEY.escape]);
    await gone(s, "[data-testid=supplier-form]");

    // The purchase: the supplier picked from the list, three products
    // scanned, one more of the leche, and a freight line outside the catalogue.
    await s.ctrl("4");
    await s.waitForSelector("[data-testid=new-purchase]");
    await s.type(await s.find("#purchase-supplier"), "hermanos");
    await s.click(await s.find(`[data-supplier-option="${mine.id}"]`));
    await s.waitForSelector("[data-testid=chosen-supplier]");
    const search = await s.find("#purchase-product-search");
    for (const code of ["7501000000011", "7501000000028", "2000000000015", "7501000000011"]) {
      await s.click(search);
      await press(s, [...code, KEY.enter]);
    }
    await s.waitFor(
      "three lines",
      async () =>
        (await s.execute("return document.querySelectorAll('[data-line]').length;")) === 3,
    );
    await s.click(search);
    await press(s, [..."Flete", KEY.enter]);
    await s.waitForSelector("[data-testid=generic-item-dialog]");
    assert.equal(await s.execute("return document.querySelector('#gi-name').value;"), "Flete");
    await s.type(await s.find("#gi-cost"), "150");
    await s.click(await button(s, "Agregar"));
    await gone(s, "[data-testid=generic-item-dialog]");

    // The coffee has no cost yet: the purchase is refused until one is typed.
    await s.click(await s.find("[data-status=partial]"));
    await s.type(await s.find("#purchase-paid"), "500");
    await noToasts(s);
    await s.click(await button(s, "Registrar Compra"));
    await waitText(
      s,
      "[data-testid=purchase-refusal]",
      `El costo de "Café soluble clásico 200 g" debe ser mayor a 0`,
    );
    // The cursor waits in the coffee's cost.
    await s.waitFor("the cursor in the coffee's cost", () =>
      s.execute(
        "const a = document.activeElement; return a && a.dataset.field === 'cost' && a.closest('[data-line]').dataset.product === arguments[0];",
        [String(cafe.id)],
      ),
    );
    assert.equal(one(dir, "list_purchase_orders").total, 0);
    const cafeCost = await s.find(`[data-product="${cafe.id}"] [data-field=cost]`);
    await s.type(cafeCost, "38.5");
    const cafeQty = await s.find(`[data-product="${cafe.id}"] [data-field=quantity]`);
    await s.clear(cafeQty);
    await s.type(cafeQty, "12");
    const quesoQty = await s.find(`[data-product="${queso.id}"] [data-field=quantity]`);
    await s.clear(quesoQty);
    await s.type(quesoQty, "3.25");
    const quesoCost = await s.find(`[data-product="${queso.id}"] [data-field=cost]`);
    await s.clear(quesoCost);
    await s.type(quesoCost, "90");
    // 2 x 180 + 12 x 38.50 + 3.25 x 90 + 150 = 360 + 462 + 292.50 + 150.
    await waitText(s, "[data-testid=purchase-total]", "$1264.50");
    await waitText(s, "[data-testid=purchase-count]", "4 articulos");
    await waitText(s, "[data-testid=purchase-rest]", "Resta: $764.50");
    await fitsTheWindow(s, "the new purchase");
    await shot(s, "purchases-04-new-purchase");
    await s.click(await button(s, "Registrar Compra"));
    await toastSays(s, "Compra registrada correctamente");
    // Under the header, clear of "Registrar Compra" and the screen's fields.
    await toastCoversNothing(s);
    await waitText(s, "[data-testid=purchase-count]", "0 articulos");

    const [orders, afterLeche, afterCafe, afterQueso] = kestoCall(dir, [
      ["list_purchase_orders", { page: 1, perPage: 10 }],
      ["find_product_by_barcode", { barcode: "7501000000011" }],
      ["find_product_by_barcode", { barcode: "7501000000028" }],
      ["find_product_by_barcode", { barcode: "2000000000015" }],
    ]);
    assert.equal(orders.total, 1);
    const order = one(dir, "get_purchase_order", { id: orders.items[0].id });
    assert.equal(order.supplier_id, mine.id);
    assert.equal(order.supplier_name, SUPPLIER);
    assert.equal(order.total_amount, 1264.5);
    assert.equal(order.amount_paid, 500);
    assert.equal(order.payment_status, "partial");
    assert.equal(order.payment_method, "cash");
    assert.deepEqual(
      order.items.map((i) => [i.product_id, i.quantity, i.cost_price, i.line_total]),
      [
        [leche.id, 2, 180, 360],
        [cafe.id, 12, 38.5, 462],
        [queso.id, 3.25, 90, 292.5],
        [null, 1, 150, 150],
      ],
    );
    assert.deepEqual(
      [afterLeche, afterCafe, afterQueso].map((p) => [p.stock_quantity, p.cost_price]),
      [
        [6, 180],
        [12, 38.5],
        [5.75, 90],
      ],
    );

    // What is owed: 764.50, paid in two goes from "Pagos Pendientes".
    await s.click(await s.find("[data-testid=purchases-screen] nav [data-key=pending]"));
    await s.waitForSelector(`[data-pending-supplier="${mine.id}"]`);
    await waitText(s, "[data-testid=pending-total]", "$764.50");
    await fitsTheWindow(s, "the pending payments");
    await shot(s, "purchases-05-pending");
    const card = `[data-pending-supplier="${mine.id}"]`;
    await s.click(await button(s, "Registrar pago", card));
    await s.waitForSelector("[data-testid=supplier-payment-dialog]");
    await waitText(s, "[data-testid=order-balance]", "$764.50");
    await s.click(await button(s, "Pago parcial", "[data-testid=supplier-payment-dialog]"));
    const part = await s.find("#part-amount");
    await s.type(part, "-50");
    await waitText(
      s,
      "[data-testid=supplier-payment-dialog] [role=alert]",
      "El monto a abonar debe ser mayor a 0",
    );
    await fitsTheWindow(s, "the payment dialog");
    await shot(s, "purchases-06-payment-refused");
    await s.clear(part);
    await s.type(part, "264.50");
    await s.click(await s.find("[data-testid=supplier-payment-dialog] button[type=submit]"));
    await toastSays(s, "Pago parcial registrado");
    await gone(s, "[data-testid=supplier-payment-dialog]");
    await waitText(s, "[data-testid=pending-total]", "$500.00");
    assert.equal(one(dir, "get_purchase_order", { id: order.id }).amount_paid, 764.5);

    await s.click(await button(s, "Registrar pago", card));
    await s.waitForSelector("[data-testid=supplier-payment-dialog] [data-testid=order-balance]");
    await waitText(s, "[data-testid=order-balance]", "$500.00");
    await s.click(await s.find("[data-testid=supplier-payment-dialog] button[type=submit]"));
    await toastSays(s, "Orden pagada completamente");
    await s.waitFor("nothing owed", async () =>
      (await textOf(s, "[data-testid=pending-payments]")).includes("Sin pagos pendientes"),
    );
    await shot(s, "purchases-07-all-paid");
    const [pending, owed, paidOrder] = kestoCall(dir, [
      ["get_pending_payments"],
      ["list_suppliers"],
      ["get_purchase_order", { id: order.id }],
    ]);
    assert.deepEqual(pending, []);
    assert.equal(owed.find((x) => x.id === mine.id).pending_amount, 0);
    assert.equal(paidOrder.payment_status, "paid");
    assert.equal(paidOrder.amount_paid, 1264.5);

    // The history lists the order; its dialog shows the lines.
    await s.click(await s.find("[data-testid=purchases-screen] nav [data-key=history]"));
    await s.waitForSelector(`[data-order="${order.id}"]`);
    await fitsTheWindow(s, "the history");
    await shot(s, "purchases-08-history");
    await s.click(await s.find(`[data-order="${order.id}"] td`));
    await s.waitForSelector("[data-testid=purchase-order-dialog] [data-item]");
    await fitsTheWindow(s, "the order");
    await shot(s, "purchases-09-order");
    await press(s, [KEY.escape]);
    await gone(s, "[data-testid=purchase-order-dialog]");

    await s.click(await s.find("[data-testid=purchases-screen] nav [data-key=inventory]"));
    await s.waitForSelector("[data-testid=inventory-tab]");
  });
});

// Every other screen of the two views, filled with the longest names and a
// history of more than one page, looked at in the window's 1024 x 768.
test("the suppliers and purchases screens hold long names", async () => {
  const dir = freshFolder();
  const longFree =
    "Mercado de Abastos puesto 114 nave mayor con Don Chucho el de las verduras y frutas de temporada";
  const setup = [
    ["save_store", storeRecord("Abarrotes Lupita")],
    ["open_cash_session", { input: { opening_amount: 0, cashier_name: "Lupita" } }],
    ["create_product", product("7501000000011", LONG_PRODUCT, 180, 4)],
  ];
  for (const name of [SUPPLIER, OTHER_SUPPLIER]) {
    setup.push([
      "create_supplier",
      {
        supplier: {
          id: null,
          name,
          contact_name: null,
          contact_phone: null,
          visit_day: '{"type":"interval","every_days":10,"start_date":"2025-03-04"}',
          payment_terms: null,
          notes: null,
          is_active: true,
        },
      },
    ]);
  }
  const answers = kestoCall(dir, setup);
  const leche = answers[2];
  const first = answers[3];
  // 51 orders: a second page of history. The first supplier's are unpaid.
  const orders = [];
  for (let i = 0; i < 51; i += 1) {
    const supplier =
      i % 3 === 0
        ? { supplier_id: first.id, supplier_name: null }
        : { supplier_id: null, supplier_name: i % 3 === 1 ? longFree : null };
    orders.push([
      "create_purchase_order",
      {
        input: {
          ...supplier,
          payment_method: "cash",
          amount_paid: i % 3 === 0 ? 10 : 0,
          notes:
            i === 50
              ? "Llegó incompleto: faltaron dos cajas que el repartidor promete traer el próximo martes sin falta"
              : null,
          items: [
            { product_id: leche.id, product_name: LONG_PRODUCT, quantity: 2, cost_price: 180 },
            { product_id: null, product_name: longFree, quantity: 1, cost_price: 99.9 },
          ],
        },
      },
    ]);
  }
  kestoCall(dir, orders);

  const s = await open(dir);
  await closeAfter(s, "purchases-failure-2", async () => {
    await s.waitForSelector("[data-testid=store-name]");
    await s.ctrl("3");
    await s.waitForSelector(`[data-supplier="${first.id}"]`);
    await waitText(s, `[data-supplier="${first.id}"] [data-slot=visit-days]`, "Cada 10 días");

    // The schedule editor in its other modes.
    await s.click(await s.find(`[data-supplier="${first.id}"] td`));
    await s.waitForSelector("[data-testid=supplier-products]");
    await waitText(s, "[data-testid=visit-description]", "Cada 10 días");
    await fitsTheWindow(s, "the interval schedule");
    await shot(s, "purchases-10-interval");
    for (const [mode, description, name] of [
      ["Cada 2 semanas", "Cada 2 semanas el Lunes", "purchases-11-biweekly"],
      ["Dia del mes", "Día 1 de cada mes", "purchases-12-monthly"],
    ]) {
      await s.click(await s.find("#visit-mode"));
      await s.click(await byText(s, "[role=option]", mode));
      await waitText(s, "[data-testid=visit-description]", description);
      await fitsTheWindow(s, mode);
      await shot(s, name);
    }
    await press(s, [KEY.escape]);
    await gone(s, "[data-testid=supplier-form]");

    // A new purchase from a supplier typed freely, the product list open.
    await s.ctrl("4");
    await s.waitForSelector("[data-testid=new-purchase]");
    await s.type(await s.find("#purchase-supplier"), "de");
    await s.waitForSelector("[data-testid=supplier-options] [data-supplier-option]");
    await fitsTheWindow(s, "the supplier choice");
    await shot(s, "purchases-13-supplier-choice");
    await s.type(await s.find("#purchase-supplier"), ` ${longFree}${KEY.enter}`);
    await waitText(s, "[data-testid=chosen-supplier]", `de ${longFree}No registrado`);
    const search = await s.find("#purchase-product-search");
    await s.type(search, "ultra");
    await s.waitForSelector("[data-slot=product-picker-list] [role=option]");
    await fitsTheWindow(s, "the product search");
    await shot(s, "purchases-14-product-search");
    await press(s, [KEY.enter]);
    await s.waitForSelector(`[data-line][data-product="${leche.id}"]`);
    await s.click(search);
    await press(s, [..."Bolsas de plástico biodegradables tamaño jumbo", KEY.enter]);
    await s.waitForSelector("[data-testid=generic-item-dialog]");
    await fitsTheWindow(s, "the generic line");
    await shot(s, "purchases-15-generic");
    await press(s, [KEY.escape]);
    await gone(s, "[data-testid=generic-item-dialog]");

    // The history: two pages, the long names cut short.
    await s.click(await s.find("[data-testid=purchases-screen] nav [data-key=history]"));
    await waitText(s, "[data-testid=history-count]", "51 ordenes");
    await s.waitForSelector("[data-order]");
    await fitsTheWindow(s, "the history's first page");
    await shot(s, "purchases-16-history-pages");
    await s.click(await button(s, "Siguiente"));
    await s.waitFor(
      "the second page",
      async () =>
        (await s.execute("return document.querySelectorAll('[data-order]').length;")) === 1,
    );
    // The oldest order, unpaid, with its notes, its payment being edited.
    await s.click(await s.find("[data-order] td"));
    await s.waitForSelector("[data-testid=purchase-order-dialog] [data-item]");
    await s.click(await button(s, "Actualizar pago"));
    // The amount takes the cursor in the place of the button pressed.
    await focused(s, "order-paid");
    await fitsTheWindow(s, "an unpaid order");
    await shot(s, "purchases-17-order-payment");
    await press(s, [KEY.escape]);
    await gone(s, "[data-testid=purchase-order-dialog]");

    // The pending payments: a supplier with seventeen orders to choose from.
    await s.click(await s.find("[data-testid=purchases-screen] nav [data-key=pending]"));
    await s.waitForSelector(`[data-pending-supplier="${first.id}"]`);
    await fitsTheWindow(s, "the pending payments");
    await shot(s, "purchases-18-pending-many");
    await s.click(await button(s, "Registrar pago", `[data-pending-supplier="${first.id}"]`));
    await s.waitForSelector("[data-testid=supplier-payment-dialog] [data-order]");
    await s.click(await s.find("[data-testid=supplier-payment-dialog] [data-order]"));
    await s.click(await button(s, "Pago parcial", "[data-testid=supplier-payment-dialog]"));
    await fitsTheWindow(s, "the payment of one of many orders");
    await shot(s, "purchases-19-payment-many");
    // A free-text supplier's purchases are paid from the history.
    await press(s, [KEY.escape]);
    await gone(s, "[data-testid=supplier-payment-dialog]");
    await s.click(await button(s, "Registrar pago", `[data-pending-name="${longFree}"]`));
    await s.waitFor("the way to pay them", async () =>
      (await textOf(s, "[data-testid=supplier-payment-dialog]")).includes(
        "se pagan desde el Historial",
      ),
    );
    await fitsTheWindow(s, "a free-text supplier's payment");
    await shot(s, "purchases-20-payment-free-text");
  });
});
