// The owner's catalogue in the real window, with user control on and a
// cashier signed in: a product created with its category, supplier and
// barcode (each guarded change authorised by the owner's PIN), found by
// part of its name, its price changed in place, its category renamed and
// deleted, and a negative stock counted from the stock page. Every change
// is read back with kesto-call, a separate process.
import { test } from "node:test";
import assert from "node:assert/strict";
import { shot, useProgram } from "./program.mjs";
import {
  ELEMENT,
  KEY,
  NO_RIGHTS,
  bodyText,
  byText,
  focused,
  gone,
  kestoCall,
  one,
  press,
  productRecord,
  storeRecord,
  toastCoversNothing,
  waitOnScreen,
} from "./page.mjs";

const { freshFolder, withProgram } = useProgram();

function product(name, patch = {}) {
  return productRecord({ name, initial_stock: 5, ...patch });
}

// The longest texts an owner is likely to type: nothing in the forms cuts
// them, so the screens must hold them.
const LONG_NAME =
  "Galletas surtidas de mantequilla con chispas de chocolate y relleno sabor vainilla, caja familiar edición especial de temporada navideña 1.2 kg";
const LONG_WORD = "Desodorante".repeat(8);
const LONG_SUPPLIER =
  "Distribuidora de Abarrotes y Productos de Limpieza del Norte de Tamaulipas S.A. de C.V.";
const LONG_CATEGORY = "Productos de temporada y artículos de importación especial";

// A shop with user control on: the owner Lupe (PIN 1234) and the cashier
// Rosa (PIN 5678), who may keep purchases but not products; the register is
// open so that its dialog does not cover the views.
function shop(dir) {
  const [, , , settings, supplier, longCategory, longSupplier] = kestoCall(dir, [
    ["save_store", storeRecord("Abarrotes Lupita")],
    ["create_user", { user: { ...NO_RIGHTS, name: "Lupe", role: "owner", pin: "1234" } }],
    [
      "create_user",
      {
        user: {
          ...NO_RIGHTS,
          name: "Rosa",
          role: "cashier",
          pin: "5678",
          can_manage_purchases: true,
        },
      },
    ],
    ["get_settings", {}],
    [
      "create_supplier",
      {
        supplier: {
          id: null,
          name: "Distribuidora del Golfo",
          contact_name: null,
          contact_phone: null,
          visit_day: null,
          payment_terms: null,
          notes: null,
          is_active: true,
        },
      },
    ],
    ["create_category", { name: LONG_CATEGORY }],
    [
      "create_supplier",
      {
        supplier: {
          id: null,
          name: LONG_SUPPLIER,
          contact_name: null,
          contact_phone: null,
          visit_day: null,
          payment_terms: null,
          notes: null,
          is_active: true,
        },
      },
    ],
  ]);
  kestoCall(dir, [
    ["update_settings", { settings: { ...settings, security_enabled: true } }],
    ["open_cash_session", { input: { opening_amount: 500, cashier_name: "Rosa" } }],
    [
      "create_product",
      product(LONG_NAME, {
        barcode: "7501000123456789012",
        brand: "Marca de galletas artesanales del centro",
        sale_price: 1234.5,
        cost_price: 999.99,
        category_id: longCategory.id,
        supplier_id: longSupplier.id,
        initial_stock: 12345,
      }),
    ],
    ["create_product", product(LONG_WORD, { is_bulk: true, unit: "kg", initial_stock: 0 })],
  ]);
  return { supplier };
}

// The owner types the PIN into the authorisation dialog for a guarded change.
async function authorise(s) {
  await s.waitForSelector("[data-testid=authorization-dialog]");
  await press(s, [..."1234"]);
  await gone(s, "[data-testid=authorization-dialog]");
}

// Empties a field as a person does, selecting its text and deleting it, so
// the page hears the change; then types.
async function fill(s, css, text) {
  const el = await s.find(css);
  await s.execute("const e = document.querySelector(arguments[0]); e.focus(); e.select();", [css]);
  await press(s, [KEY.backspace]);
  if (text) await s.type(el, text);
}

// A choice of one of the form's selects.
async function choose(s, trigger, option) {
  await s.click(await s.find(trigger));
  await s.click(await byText(s, "[role=option]", option));
  await gone(s, "[role=listbox]");
}

// The cashier signs in on the lock screen.
async function signInRosa(s) {
  await s.waitForSelector("[data-testid=lock-screen]");
  await press(s, [..."5678"]);
  await s.waitFor(
    "Rosa signed in",
    async () => (await s.text("[data-testid=user-name]")) === "Rosa",
  );
}

async function rowsShown(s) {
  return s.execute(
    "return [...document.querySelectorAll('[data-testid=product-table] tbody tr')].map((r) => r.querySelector('[data-slot=product-name]').textContent);",
  );
}

test("the owner keeps the catalogue from the products view", async () => {
  const dir = freshFolder();
  const { supplier } = shop(dir);

  await withProgram(dir, async (s) => {
    try {
      await signInRosa(s);
      await s.ctrl("2");
      await s.waitForSelector("[data-testid=product-table]");
      await shot(s, "catalog-01-list");

      // A new product: the form opens only after the owner's PIN.
      await s.click(await byText(s, "button", "Nuevo producto"));
      await authorise(s);
      await s.waitForSelector("[data-testid=product-form]");
      await fill(s, "#pf-name", "  Mazapán de cacahuate 28 g ");
      await fill(s, "#pf-price", "6.5");
      await fill(s, "#pf-barcode", " 7622300489434 ");
      await fill(s, "#pf-initial-stock", "40");
      await s.click(await s.find("[data-testid=product-details-toggle]"));
      await s.waitForSelector("#pf-supplier");
      await choose(s, "#pf-supplier", "Distribuidora del Golfo");
      await fill(s, "[data-testid=form-new-category]", "  Dulces típicos ");
      await s.click(await byText(s, "button", "Crear", "[data-testid=product-form]"));
      await s.waitFor(
        "the new category chosen",
        async () => (await s.text("#pf-category")).trim() === "Dulces típicos",
      );
      await fill(s, "#pf-brand", "De la Rosa");
      await shot(s, "catalog-02-form");
      await s.click(await byText(s, "button", "Crear producto"));
      await gone(s, "[data-testid=product-form]");
      await waitOnScreen(s, "Producto guardado");
      // Clear of the pager and the buttons of the title row.
      await toastCoversNothing(s);

      const [stored] = one(dir, "list_products", { search: "7622300489434" }).items;
      assert.equal(stored.name, "Mazapán de cacahuate 28 g");
      assert.equal(stored.barcode, "7622300489434");
      assert.equal(stored.sale_price, 6.5);
      assert.equal(stored.stock_quantity, 40);
      assert.equal(stored.brand, "De la Rosa");
      assert.equal(stored.supplier_id, supplier.id);
      assert.equal(stored.category_name, "Dulces típicos");

      // Found by part of its name, typed as the owner types.
      const search = await s.find("[data-testid=product-search]");
      await s.type(search, "cacahu");
      await s.waitFor("only the mazapán", async () => {
        const rows = await rowsShown(s);
        return rows.length === 1 && rows[0] === "Mazapán de cacahuate 28 g";
      });
      const row = `tr[data-product="${stored.id}"]`;
      assert.equal((await s.text(`${row} [data-slot=price]`)).trim(), "$6.50");
      assert.equal((await s.text(`${row} [data-slot=stock]`)).trim(), "40");

      // The price in place, authorised by the owner's PIN.
      // The field opens with its text selected: typing replaces it.
      await s.click(await s.find(`${row} [data-slot=price]`));
      await s.waitFor(
        "the price field focused",
        async () =>
          (await s.execute("return document.activeElement?.dataset.slot;")) === "price-input",
      );
      await press(s, [..."7.25", KEY.enter]);
      await authorise(s);
      await waitOnScreen(s, "Precio actualizado");
      await s.waitFor(
        "the new price in the row",
        async () => (await s.text(`${row} [data-slot=price]`))?.trim() === "$7.25",
      );
      assert.equal(one(dir, "get_product", { id: stored.id }).sale_price, 7.25);

      // The category renamed, then deleted: the product keeps no category.
      await fill(s, "[data-testid=product-search]", "");
      await s.click(await byText(s, "button", "Categorias"));
      await s.waitForSelector("[data-testid=categories-dialog]");
      const category = one(dir, "list_categories").find((c) => c.name === "Dulces típicos");
      const item = `[data-testid=categories-dialog] [data-category="${category.id}"]`;
      await s.click(await s.find(`${item} [data-action=rename]`));
      await fill(s, `${item} input`, `Dulces mexicanos${KEY.enter}`);
      await waitOnScreen(s, "Categoria actualizada");
      await shot(s, "catalog-03-categories");
      assert.ok(
        one(dir, "list_categories").some(
          (c) => c.id === category.id && c.name === "Dulces mexicanos",
        ),
      );

      await s.click(await s.find(`${item} [data-action=delete]`));
      await waitOnScreen(s, '¿Eliminar la categoría "Dulces mexicanos"?');
      await s.click(await byText(s, "button", "Eliminar categoría"));
      await waitOnScreen(s, "Categoria eliminada");
      assert.ok(!one(dir, "list_categories").some((c) => c.id === category.id));
      assert.equal(one(dir, "get_product", { id: stored.id }).category_id, null);
      await press(s, [KEY.escape]);
      await gone(s, "[data-testid=categories-dialog]");
      await s.waitFor(
        "the row without its category",
        async () => (await s.text(`${row} td:nth-child(6)`))?.trim() === "—",
      );

      // The longest texts in the form: the long product opened for editing,
      // its details shown by themselves.
      const [long] = one(dir, "list_products", { search: "7501000123456789012" }).items;
      await s.click(await s.find(`tr[data-product="${long.id}"] [data-slot=product-name]`));
      await authorise(s);
      await s.waitFor(
        "the long product in the form",
        async () =>
          (await s.execute("return document.querySelector('#pf-name')?.value;")) === LONG_NAME,
      );
      assert.equal((await s.text("#pf-supplier")).trim(), LONG_SUPPLIER);
      // Once read, the product's name holds the cursor, not the close button.
      await focused(s, "pf-name");
      await shot(s, "catalog-05-edit-long");
      await s.click(await s.find("#pf-supplier"));
      await s.waitForSelector("[role=listbox]");
      await shot(s, "catalog-05-supplier-list");
      await press(s, [KEY.escape]);
      await gone(s, "[role=listbox]");
      await s.click(await byText(s, "button", "Cancelar", "[data-testid=product-form]"));
      await gone(s, "[data-testid=product-form]");

      // The stock popover of a long-named bulk product, for the eye.
      const [bulk] = one(dir, "list_products", { search: LONG_WORD.slice(0, 22) }).items;
      await s.click(await s.find(`tr[data-product="${bulk.id}"] [data-slot=stock]`));
      await s.waitForSelector("[data-testid=stock-popover]");
      await shot(s, "catalog-04-stock-popover");
      await press(s, [KEY.escape]);
      await gone(s, "[data-testid=stock-popover]");
    } catch (error) {
      await shot(s, "catalog-failure").catch(() => undefined);
      throw error;
    }
  });
});

// The stock page is a tab of the purchases view.
test("a negative stock counted from Compras → Inventario", async () => {
  const dir = freshFolder();
  shop(dir);
  const [negative, low] = kestoCall(dir, [
    ["create_product", product(LONG_NAME.replace("Galletas", "Cajas"), { barcode: "7509" })],
    ["create_product", product("Aceite 1 L", { min_stock: 10, initial_stock: 3 })],
  ]);
  kestoCall(dir, [["quick_update_stock", { id: negative.id, newQuantity: -4, reason: "Venta" }]]);

  await withProgram(dir, async (s) => {
    try {
      await signInRosa(s);
      await s.ctrl("4");
      const tab = await s.waitFor("the Inventario tab", () =>
        s.execute(
          "return [...document.querySelectorAll('[data-testid=current-view] button')].find((b) => b.textContent.trim() === 'Inventario') || null;",
        ),
      );
      await s.click(tab[ELEMENT]);
      await s.waitForSelector("[data-testid=negative-stock]");
      await waitOnScreen(s, "Stock Negativo (1 producto)");
      await waitOnScreen(s, "Stock Bajo (1 producto)");
      assert.ok((await bodyText(s)).includes("3 / 10 min"));
      await shot(s, "catalog-06-inventory");

      const card = `[data-testid=negative-stock] [data-product="${negative.id}"]`;
      await s.click(await byText(s, "button", "Conciliar", card));
      await fill(s, `#count-${negative.id}`, "6");
      await shot(s, "catalog-07-conciliation");
      await fill(s, `#count-reason-${negative.id}`, `Conteo del lunes${KEY.enter}`);
      await waitOnScreen(s, "Stock conciliado");
      await waitOnScreen(s, "Sin stock negativo");

      const [counted] = one(dir, "list_products", { search: "7509" }).items;
      assert.equal(counted.stock_quantity, 6);
      assert.deepEqual(one(dir, "get_negative_stock"), []);
      assert.equal(one(dir, "get_low_stock")[0].product_id, low.id);

      // A quick adjustment of the low product, found by part of its name.
      await s.type(
        await s.find("[data-testid=quick-adjustment] [data-slot=product-picker] input"),
        "ceite",
      );
      await s.click(
        await s
          .waitFor("the picker's row", () =>
            s.execute(
              "return document.querySelector('[data-slot=product-picker-list] [role=option]');",
            ),
          )
          .then((el) => el[ELEMENT]),
      );
      await s.waitForSelector("[data-testid=adjustment-box]");
      await waitOnScreen(s, "Stock actual: 3");
      await fill(s, "#adjust-quantity", "12");
      await shot(s, "catalog-08-adjustment");
      await fill(s, "#adjust-reason", `Llegó pedido${KEY.enter}`);
      await waitOnScreen(s, "Stock actualizado");
      await waitOnScreen(s, "Todos los productos sobre el minimo");
      assert.deepEqual(one(dir, "get_low_stock"), []);
      assert.equal(one(dir, "get_product", { id: low.id }).name, "Aceite 1 L");
      const [adjusted] = one(dir, "list_products", { search: "Aceite 1 L" }).items;
      assert.equal(adjusted.stock_quantity, 12);
    } catch (error) {
      await shot(s, "catalog-failure-inventory").catch(() => undefined);
      throw error;
    }
  });
});
