// A cashier's day in the real window: open the register, scan, edit the
// cart, charge by several methods, sell on credit, register an unknown
// product, take a customer's payment and close with a counted difference.
// Every figure read on screen is checked against the database, read back
// with kesto-call.
import { test } from "node:test";
import assert from "node:assert/strict";
import { shot, useProgram } from "./program.mjs";
import {
  KEY,
  closeAfter,
  button,
  chord,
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

const { freshFolder, open } = useProgram();

async function scan(s, code) {
  // Nothing focused: the first key must find the search box by itself.
  await s.execute("document.activeElement && document.activeElement.blur();");
  await press(s, [...code, KEY.enter]);
}

function dialogOpen(s, testid) {
  return s.waitForSelector(`[data-testid=${testid}]`);
}

function dialogGone(s, testid) {
  return gone(s, `[data-testid=${testid}]`);
}

test("a cashier's day at the point of sale", async () => {
  const dir = freshFolder();
  const [, refresco, pan, queso, carmen, beto] = kestoCall(dir, [
    ["save_store", storeRecord("Abarrotes Lupita")],
    ["create_product", saleProduct("7501000000011", "Refresco 600ml", 18.5)],
    ["create_product", saleProduct("7501000000028", "Pan de caja", 42)],
    ["create_product", saleProduct("2000000000015", "Queso Oaxaca", 129.9, true)],
    ["create_customer", customerRecord({ name: "Doña Carmen", credit_limit: 500 })],
    ["create_customer", customerRecord({ name: "Don Beto", credit_limit: 50 })],
  ]);

  const s = await open(dir);
  await closeAfter(s, "pos-failure", async () => {
    // Opening the register: the dialog shows by itself without an open one.
    await dialogOpen(s, "open-cash-dialog");
    await shot(s, "pos-01-open-cash");
    await focused(s, "open-amount");
    await s.type(await s.find("#open-amount"), "500");
    await s.type(await s.find("#open-cashier"), "  Rosa ");
    await s.click(await s.find("[data-testid=open-cash-dialog] button[type=submit]"));
    await dialogGone(s, "open-cash-dialog");
    await waitText(s, "[data-testid=cash-state] span", "Caja abierta · Rosa");
    const session = one(dir, "get_open_session");
    assert.equal(session.opening_amount, 500);
    assert.equal(session.cashier_name, "Rosa");

    // Three products scanned with Enter, from no focus at all.
    await scan(s, refresco.barcode);
    await s.waitFor("one line", async () => (await cartLines(s)) === 1);
    await scan(s, pan.barcode);
    await s.waitFor("two lines", async () => (await cartLines(s)) === 2);
    await scan(s, queso.barcode);
    await s.waitFor("three lines", async () => (await cartLines(s)) === 3);
    assert.equal(
      await s.execute("return document.querySelector('[data-testid=pos-search]').value;"),
      "",
    );

    // A quantity and a bulk weight.
    await s.click(await s.find(`[data-line^="prod-${refresco.id}-"] [data-action=plus]`));
    await waitText(s, `[data-line^="prod-${refresco.id}-"] [data-slot=line-total]`, "$37.00");
    const weight = await s.find(`[data-line^="prod-${queso.id}-"] [data-slot=quantity-input]`);
    await s.clear(weight);
    await s.type(weight, `0.755${KEY.enter}`);
    await waitText(s, `[data-line^="prod-${queso.id}-"] [data-slot=line-total]`, "$98.07");
    // 37 + 42 + 129.90 x 0.755 (98.0745, stored as 98.07).
    await waitText(s, "[data-testid=cart-total]", "$177.07");
    await shot(s, "pos-02-cart");

    // A reload keeps the cart.
    await s.execute("location.reload();");
    await s.waitFor("the cart after the reload", async () => (await cartLines(s)) === 3);
    await waitText(s, "[data-testid=cart-total]", "$177.07");

    // Cash with change.
    await press(s, [KEY.f4]);
    await dialogOpen(s, "payment-dialog");
    await focused(s, "pay-received");
    await s.type(await s.find("#pay-received"), "200");
    await waitText(s, "[data-testid=payment-change] span:last-child", "$22.93");
    await shot(s, "pos-03-payment");
    await s.type(await s.find("#pay-received"), KEY.enter);
    await dialogOpen(s, "sale-complete");
    await waitText(s, "[data-testid=sale-total]", "$177.07");
    await waitText(s, "[data-testid=sale-change]", "$22.93");
    const folio = (await textOf(s, "[data-testid=sale-folio]")).replace("Folio: ", "");
    let sales = one(dir, "get_today_sales");
    assert.equal(sales.length, 1);
    assert.equal(sales[0].folio, folio);
    assert.equal(sales[0].total, 177.07);
    assert.equal(sales[0].change_given, 22.93);
    assert.equal(sales[0].amount_received, 200);
    assert.equal(sales[0].payment_method, "cash");
    assert.deepEqual(
      sales[0].items.map((i) => [i.item_name, i.quantity, i.line_total]),
      [
        ["Refresco 600ml", 2, 37],
        ["Pan de caja", 1, 42],
        ["Queso Oaxaca", 0.755, 98.07],
      ],
    );
    // Printing is off in this shop: the refusal is shown as a failure to print.
    await s.click(await button(s, "Imprimir ticket", "[data-testid=sale-complete]"));
    await s.waitFor("the print failure", async () =>
      (await textOf(s, "[data-testid=print-message]")).startsWith("No se pudo imprimir: "),
    );
    await shot(s, "pos-04-finished");

    // A card sale with its reference. Its first scan comes while "Venta
    // completada" still shows, the focus in it: the dialog closes and the
    // product starts the new cart.
    await press(s, [...pan.barcode, KEY.enter]);
    await dialogGone(s, "sale-complete");
    await s.waitFor("the card sale's line", async () => (await cartLines(s)) === 1);
    assert.equal(
      await s.execute("return document.querySelectorAll(arguments[0]).length;", [
        `[data-testid=cart] [data-line^="prod-${pan.id}-"]`,
      ]),
      1,
    );
    await press(s, [KEY.f4]);
    await dialogOpen(s, "payment-dialog");
    await s.click(await s.find("[data-method=card]"));
    await focused(s, "pay-reference");
    await s.type(await s.find("#pay-reference"), " AUT-778 ");
    await s.click(await button(s, "Confirmar pago con tarjeta"));
    await dialogOpen(s, "sale-complete");
    await s.click(await button(s, "Nueva venta"));
    sales = one(dir, "get_today_sales");
    const card = sales.find((x) => x.payment_method === "card");
    assert.equal(card.total, 42);
    assert.equal(card.payment_reference, "AUT-778");
    assert.equal(card.amount_received, null);

    // A credit sale to Doña Carmen, with her limit shown.
    await scan(s, refresco.barcode);
    await s.waitFor("the credit sale's line", async () => (await cartLines(s)) === 1);
    await press(s, [KEY.f4]);
    await dialogOpen(s, "payment-dialog");
    await s.click(await s.find("[data-method=credit]"));
    await focused(s, "pay-customer-search");
    await s.type(await s.find("#pay-customer-search"), "Carmen");
    await s.waitForSelector(`[data-customer="${carmen.id}"]`);
    await s.click(await s.find(`[data-customer="${carmen.id}"]`));
    await waitText(s, "[data-testid=credit-limit]", "$500.00");
    await waitText(s, "[data-testid=credit-would-owe]", "$18.50");
    await shot(s, "pos-05-credit");
    await s.click(await button(s, "Registrar fiado"));
    await dialogOpen(s, "sale-complete");
    await s.click(await button(s, "Nueva venta"));
    assert.equal(
      one(dir, "get_customer_account", { customerId: carmen.id }).customer.balance,
      18.5,
    );

    // Don Beto's limit of 50 refuses 84: the cart and the dialog stay.
    await scan(s, pan.barcode);
    await scan(s, pan.barcode);
    await waitText(s, "[data-testid=cart-total]", "$84.00");
    await press(s, [KEY.f4]);
    await dialogOpen(s, "payment-dialog");
    await s.click(await s.find("[data-method=credit]"));
    await focused(s, "pay-customer-search");
    await s.type(await s.find("#pay-customer-search"), "Beto");
    await s.waitForSelector(`[data-customer="${beto.id}"]`);
    await s.click(await s.find(`[data-customer="${beto.id}"]`));
    await s.waitFor("the limit badge", async () =>
      (await textOf(s, "[data-testid=credit-customer]")).includes("Se pasa de su límite"),
    );
    await s.click(await button(s, "Registrar fiado"));
    await waitText(
      s,
      "[data-testid=payment-error]",
      "A Don Beto le faltan $34.00 de límite de crédito",
    );
    await shot(s, "pos-06-over-limit");
    assert.equal(one(dir, "get_today_sales").length, 3);
    assert.equal(one(dir, "get_customer_account", { customerId: beto.id }).customer.balance, 0);
    await press(s, [KEY.escape]);
    await dialogGone(s, "payment-dialog");
    assert.equal(await cartLines(s), 1);
    await chord(s, KEY.ctrl, KEY.del);
    await s.waitFor("the emptied cart", async () => (await cartLines(s)) === 0);

    // An unknown code opens the quick product dialog with that code.
    await scan(s, "7509999999999");
    await dialogOpen(s, "quick-product-dialog");
    assert.equal(
      await s.execute("return document.querySelector('#qp-barcode').value;"),
      "7509999999999",
    );
    await focused(s, "qp-name");
    await s.type(await s.find("#qp-name"), "Galletas Marías");
    await s.type(await s.find("#qp-price"), "15.5");
    await shot(s, "pos-07-quick-product");
    await s.click(await button(s, "Crear y agregar"));
    await dialogGone(s, "quick-product-dialog");
    await s.waitFor("the new product in the cart", async () => (await cartLines(s)) === 1);
    await waitText(s, "[data-testid=cart] [data-slot=line-name]", "Galletas Marías");
    const created = one(dir, "find_product_by_barcode", { barcode: "7509999999999" });
    assert.equal(created.name, "Galletas Marías");
    assert.equal(created.sale_price, 15.5);
    await chord(s, KEY.ctrl, KEY.del);
    await s.waitFor("the emptied cart", async () => (await cartLines(s)) === 0);

    // Doña Carmen pays 10 in cash from the customers view.
    await chord(s, KEY.ctrl, "6");
    await s.waitForSelector(`[data-customer="${carmen.id}"]`);
    await waitText(s, `[data-customer="${carmen.id}"] [data-slot=balance]`, "$18.50");
    await waitText(s, "[data-testid=total-debt]", "$18.50");
    await shot(s, "pos-08-customers");
    await s.click(await s.find(`[data-customer="${carmen.id}"] td`));
    await dialogOpen(s, "customer-account");
    await waitText(s, "[data-testid=account-balance]", "$18.50");
    await s.click(await button(s, "Registrar abono", "[data-testid=customer-account]"));
    await dialogOpen(s, "customer-payment");
    await focused(s, "cp-amount");
    await s.type(await s.find("#cp-amount"), "10");
    await waitText(s, "[data-testid=payment-remaining]", "$8.50");
    await s.click(await s.find("[data-testid=customer-payment] button[type=submit]"));
    await dialogGone(s, "customer-payment");
    await waitText(s, "[data-testid=account-balance]", "$8.50");
    await shot(s, "pos-09-account");
    assert.equal(one(dir, "get_customer_account", { customerId: carmen.id }).customer.balance, 8.5);
    await press(s, [KEY.escape]);
    await dialogGone(s, "customer-account");
    await waitText(s, `[data-customer="${carmen.id}"] [data-slot=balance]`, "$8.50");

    // Cash put in and taken out during the shift.
    for (const [label, amount, reason, submit] of [
      ["Entrada", "30", "  Cambio de monedas ", "Registrar entrada"],
      ["Retiro", "20", "Pago al gas", "Registrar retiro"],
    ]) {
      await s.click(await button(s, label));
      await dialogOpen(s, "cash-movement-dialog");
      await focused(s, "movement-amount");
      await s.type(await s.find("#movement-amount"), amount);
      await s.type(await s.find("#movement-reason"), reason);
      await s.click(await button(s, submit));
      await dialogGone(s, "cash-movement-dialog");
    }
    const movements = one(dir, "get_session_summary", { sessionId: session.id }).movements;
    assert.deepEqual(
      movements.map((m) => [m.movement_type, m.amount, m.reason]),
      [
        ["entry", 30, "Cambio de monedas"],
        ["withdrawal", 20, "Pago al gas"],
      ],
    );

    // The closing count: 500 + 177.07 in cash sales + 10 paid in cash on an
    // account + 30 in − 20 out.
    await s.click(await button(s, "Corte"));
    await dialogOpen(s, "close-cash-dialog");
    await waitText(s, "[data-testid=expected-cash]", "$697.07");
    await focused(s, "close-counted");
    await s.type(await s.find("#close-counted"), "690");
    await waitText(s, "[data-testid=count-difference] span:last-child", "$-7.07 faltante");
    await shot(s, "pos-10-close");
    await s.click(await button(s, "Cerrar caja"));
    await s.waitFor("the closed register", async () =>
      (await textOf(s, "[data-testid=close-cash-dialog]")).includes("Caja cerrada"),
    );
    await waitText(s, "[data-testid=closed-difference] span:last-child", "$-7.07 faltante");
    const cut = one(dir, "list_cash_sessions", { page: 1, perPage: 10 }).items[0];
    assert.equal(cut.status, "closed");
    assert.equal(cut.expected_amount, 697.07);
    assert.equal(cut.closing_amount, 690);
    assert.equal(cut.difference, -7.07);
    await s.click(await button(s, "Aceptar"));
    // After the close a new shift starts with the opening dialog.
    await dialogOpen(s, "open-cash-dialog");
    assert.equal(one(dir, "get_open_session"), null);
  });
});
