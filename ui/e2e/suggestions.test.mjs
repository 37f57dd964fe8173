// The server's suggestions and the catalogue restore in the real window,
// with the program pointed at a loopback HTTPS server of the test's own: an
// unknown code scanned at the counter shows the suggestions with their
// pictures and retailer logos, key 1 fills the quick product dialog, and the
// product is created with its picture; a new installation brings its
// catalogue back from the first-run setup.
import { test, after, before } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { call, dismissOpenCash, shot, useProgram } from "./program.mjs";
import { HttpsTestServer } from "./https-test-server.mjs";
import { pngPicture } from "./png-picture.mjs";
import { PROGRAM_VERSION } from "./version.mjs";
import { ELEMENT, KEY, count, press, restoreAtSetup, storeRecord } from "./page.mjs";

const TOKEN = "kst_e2e_4b1d";
const CODE = "7509999999998";
const MANY = "7509999999981";
const BUSY = "7509999999974";

const { freshFolder, withProgram } = useProgram();
let server;

before(async () => {
  server = await HttpsTestServer.create();
  server.reply("/api/health", { body: '{"ok":true}' });
  server.reply("/api/v1/ean/updates", { body: '{"cambios":[]}' });
  const png = (size, top, bottom, contentType = "image/png") => ({
    contentType,
    body: pngPicture(size, top, bottom),
  });
  server.reply("/img/marias.png", png(96, [200, 40, 40], [250, 220, 120]));
  server.reply("/img/familiar.png", png(64, [30, 90, 200], [240, 240, 240]));
  server.reply("/logos/soriana.png", png(16, [220, 30, 30], [220, 30, 30]));
  server.reply("/logos/chedraui.png", png(16, [20, 120, 60], [255, 200, 0]));
  server.reply(
    "/logos/walmart.png",
    png(16, [0, 80, 200], [255, 190, 0], "image/png; charset=binary"),
  );
  await server.start();
});

after(async () => {
  await server?.stop();
  server?.dispose();
});

// A data folder with its shop and the installation's credential (readable by
// its owner only, or the program refuses it).
function shopFolder({ store = true } = {}) {
  const dir = freshFolder();
  if (store) {
    call(dir, "save_store", storeRecord("Abarrotes Doña Lupita"));
  }
  const credential = join(dir, "server-credential");
  writeFileSync(credential, `${TOKEN}\n`);
  chmodSync(credential, 0o600);
  return dir;
}

const value = (s, css) =>
  s.execute("const e = document.querySelector(arguments[0]); return e ? e.value : null;", [css]);

// Whether any element matched by `css` pokes out of the window or out of
// the box it scrolls in: long names must be cut, not spill.
function overflowing(s, css) {
  return s.execute(
    `const out = [];
     for (const el of document.querySelectorAll(arguments[0])) {
       const r = el.getBoundingClientRect();
       if (r.right > window.innerWidth + 0.5 || r.left < -0.5) out.push(el.textContent);
       if (el.scrollWidth > el.clientWidth + 1 && getComputedStyle(el).overflow !== "hidden"
           && getComputedStyle(el).textOverflow !== "ellipsis") out.push(el.textContent);
     }
     return out;`,
    [css],
  );
}

test("an unknown code at the counter gets the server's suggestions, and key 1 makes the product with its picture", async () => {
  const base = server.url;
  const galletas = {
    body: JSON.stringify({
      origen: "global",
      kind: "matchable",
      productos: [
        {
          nombre: "Galletas Marías Gamesa 170g",
          precio: 18.5,
          imagen: `${base}/img/marias.png`,
          retailer: "Soriana",
          retailer_key: "soriana",
          retailer_logo: `${base}/logos/soriana.png`,
          match: "exacto",
        },
        {
          nombre: "  GALLETAS MARÍAS GAMESA 170G ",
          precio: 21,
          retailer: "Chedraui Selecto Supermercados del Centro",
          retailer_key: "chedraui",
          retailer_logo: `${base}/logos/chedraui.png`,
        },
        {
          nombre:
            "Galletas Marías Gamesa Paquete Familiar con cuatro rollos de 170 g cada uno, sabor original de siempre",
          precio: 64.9,
          imagen: `${base}/img/familiar.png`,
          retailer: "Walmart Supercenter",
          retailer_key: "walmart",
          retailer_logo: `${base}/logos/walmart.png`,
        },
        {
          nombre: "Galletas tipo María <b>marca libre</b>",
          precio: 12,
          retailer: "Tienda de la esquina con un nombre larguísimo que no cabe en ningún lado",
        },
      ],
    }),
  };
  // Twelve long names from other shops: the column scrolls, rows 10 to 12
  // have no key.
  const many = {
    body: JSON.stringify({
      origen: "comunidad",
      productos: Array.from({ length: 12 }, (_, i) => ({
        nombre: `Refresco sabor toronja sin azúcar edición especial de temporada número ${i + 1} en botella de vidrio retornable`,
        tiendas: i + 1,
        precioMin: 10 + i,
        precioMax: 12 + i,
        imagen: i === 0 ? "/img/familiar.png" : null,
      })),
    }),
  };
  server.reply("/api/v1/ean/lookup", ({ query }) => {
    if (query.get("ean") === CODE) return galletas;
    if (query.get("ean") === MANY) return many;
    return { status: 429, body: "{}" };
  });
  const dir = shopFolder();

  await withProgram(
    dir,
    async (s) => {
      await dismissOpenCash(s);
      await s.execute("document.activeElement && document.activeElement.blur();");
      await press(s, [...CODE, KEY.enter]);
      await s.waitForSelector("[data-testid=quick-product-dialog]");
      assert.equal(await value(s, "#qp-barcode"), CODE);

      // The suggestions, with their pictures and logos, beside the form.
      await s.waitFor(
        "three suggestions",
        async () => (await count(s, "[data-testid=suggestion-row]")) === 3,
      );
      await s.waitFor(
        "the pictures",
        async () => (await count(s, "[data-slot=suggestion-thumb] img")) === 2,
      );
      await s.waitFor(
        "the logos",
        async () => (await count(s, "[data-slot=retailer-chip] img")) === 3,
      );
      const rows = await s.execute(
        "return [...document.querySelectorAll('[data-testid=suggestion-row]')].map((r) => r.textContent);",
      );
      assert.match(rows[0], /^1.*Galletas Marías Gamesa 170g\$18\.50 – \$21\.00Soriana/);
      assert.match(rows[0], /Chedraui Selecto/);
      assert.doesNotMatch(rows[0], /aprox\./);
      assert.match(rows[1], /aprox\./);
      assert.match(rows[2], /Galletas tipo María <b>marca libre<\/b>/); // a text, not markup
      const srcs = await s.execute(
        "return [...document.querySelectorAll('[data-slot=suggestion-thumb] img')].map((i) => i.getAttribute('src'));",
      );
      for (const src of srcs) assert.match(src, /^data:image\/png;base64,iVBORw0KGgo/);
      assert.deepEqual(await overflowing(s, "[data-testid=quick-product-dialog] *"), []);
      await shot(s, "suggestions-01-panel");

      // Out of the fields, key 1 copies the first suggestion into the form.
      await s.click(await s.find("[data-testid=quick-product-dialog] [data-slot=dialog-title]"));
      assert.notEqual(
        await s.execute("return document.activeElement && document.activeElement.tagName;"),
        "INPUT",
      );
      await press(s, ["1"]);
      await s.waitFor(
        "the name copied",
        async () => (await value(s, "#qp-name")) === "Galletas Marías Gamesa 170g",
      );
      assert.equal(await value(s, "#qp-price"), "18.50");
      await s.waitFor(
        "the cursor in the price",
        async () => (await s.execute("return document.activeElement.id;")) === "qp-price",
      );
      await shot(s, "suggestions-02-picked");

      await press(s, [KEY.enter]);
      await s.waitFor(
        "the dialog to close",
        async () => (await count(s, "[data-testid=quick-product-dialog]")) === 0,
      );
      await s.waitFor(
        "the product in the cart",
        async () =>
          (await s.text("[data-testid=cart] [data-slot=line-name]"))?.trim() ===
          "Galletas Marías Gamesa 170g",
      );
      const created = call(dir, "find_product_by_barcode", { barcode: CODE });
      assert.equal(created.name, "Galletas Marías Gamesa 170g");
      assert.equal(created.sale_price, 18.5);
      // The picture is stored after the dialog closed, and the cart shows it.
      await s.waitFor("the stored picture", async () =>
        call(dir, "get_product_image", { productId: created.id }),
      );
      assert.match(
        call(dir, "get_product_image", { productId: created.id }),
        /^data:image\/jpeg;base64,\/9j\//,
      );
      await s.waitFor(
        "the picture in the cart",
        async () => (await count(s, "[data-testid=cart] [data-slot=product-thumb] img")) === 1,
      );
      await shot(s, "suggestions-03-cart");

      // Many suggestions: the dialog stays within the window, its columns scroll.
      await s.execute("document.activeElement && document.activeElement.blur();");
      await press(s, [...MANY, KEY.enter]);
      await s.waitFor(
        "twelve suggestions",
        async () => (await count(s, "[data-testid=suggestion-row]")) === 12,
      );
      const box = await s.execute(
        "const d = document.querySelector('[data-testid=quick-product-dialog]').getBoundingClientRect();" +
          "const a = document.querySelector('[data-slot=form-dialog-aside] [data-testid=ean-suggestions] > div:nth-child(2)');" +
          "return [d.top, d.bottom, a.scrollHeight > a.clientHeight];",
      );
      assert.ok(box[0] >= 0 && box[1] <= 768, `dialog at ${box}`);
      assert.equal(box[2], true);
      const keys = await s.execute(
        "return [...document.querySelectorAll('[data-testid=suggestion-row] kbd')].map((k) => k.textContent);",
      );
      assert.deepEqual(keys, ["1", "2", "3", "4", "5", "6", "7", "8", "9", "", "", ""]);
      assert.match(await s.text("[data-testid=ean-suggestions] footer"), /de otras tiendas/);
      assert.deepEqual(await overflowing(s, "[data-testid=quick-product-dialog] *"), []);
      await shot(s, "suggestions-05-many");
      await press(s, [KEY.escape]);
      await s.waitFor(
        "the dialog to close",
        async () => (await count(s, "[data-testid=quick-product-dialog]")) === 0,
      );

      // A refusal of the service reads as a sentence, and the form still works.
      await s.execute("document.activeElement && document.activeElement.blur();");
      await press(s, [...BUSY, KEY.enter]);
      await s.waitFor("the refusal", async () =>
        (await s.text("[data-testid=ean-suggestions]"))?.includes(
          "Demasiadas consultas seguidas; espera un momento. Puedes capturarlo a mano sin problema.",
        ),
      );
      await shot(s, "suggestions-06-refused");
      await press(s, [KEY.escape]);
    },
    server.programArgs(),
  );

  // What went over the wire: the lookup with the credential, the pictures
  // without it.
  const lookups = server.requestsTo("/api/v1/ean/lookup");
  assert.equal(lookups.length, 3);
  assert.equal(lookups[0].query.toString(), `ean=${CODE}&limit=12`);
  assert.equal(lookups[0].header("authorization"), `Bearer ${TOKEN}`);
  assert.equal(lookups[0].header("x-app-version"), PROGRAM_VERSION);
  const pictures = server.requestsTo("/img/marias.png");
  assert.equal(pictures.length, 2); // shown, then stored
  for (const r of [...pictures, ...server.requestsTo("/logos/soriana.png")]) {
    assert.equal(r.header("authorization"), null);
    assert.equal(r.header("x-app-version"), null);
  }
  assert.equal(server.requestsTo("/logos/soriana.png").length, 1);
});

test("the first-run setup brings the catalogue back from the server", async () => {
  server.reply("/api/v1/sync/restore", {
    body: JSON.stringify({
      products: [
        {
          name: "Refresco de cola retornable 2.5 L",
          barcode: "7501055300075",
          salePrice: 38,
          stock: 12,
          categoryName: "Bebidas",
        },
        { name: "Pan blanco grande", barcode: "7501000112345", salePrice: 45.5 },
        { name: "Jitomate saladet", salePrice: 32, isBulk: true, unit: "kg", stock: 3.5 },
      ],
      from: {
        terminalId: "Caja del mostrador principal de la tienda de la esquina",
        lastSyncAt: "2025-03-01 18:00:00",
      },
    }),
  });
  const dir = shopFolder({ store: false });
  await withProgram(
    dir,
    async (s) => {
      await restoreAtSetup(s, "Miscelánea Sol", "Tu catálogo volvió");
      assert.equal(
        (await s.text("[data-slot=card-content] p")).trim(),
        'Se restauraron 3 productos del respaldo de "Caja del mostrador principal de la tienda de la esquina".',
      );
      assert.deepEqual(await overflowing(s, "[data-slot=card] *"), []);
      await shot(s, "suggestions-04-restored");
      const [button] = await s.execute(
        "return [...document.querySelectorAll('[data-slot=card-content] button')];",
      );
      await s.click(button[ELEMENT]);
      await s.waitFor(
        "the main layout",
        async () => (await s.text("[data-testid=store-name]")) === "Miscelánea Sol",
      );
    },
    server.programArgs(),
  );
  const restored = call(dir, "find_product_by_barcode", { barcode: "7501055300075" });
  assert.equal(restored.name, "Refresco de cola retornable 2.5 L");
  assert.equal(restored.stock_quantity, 12);
  const search = call(dir, "search_products", { query: "Jitomate", limit: 5 });
  assert.equal(search.length, 1);
  assert.equal(search[0].is_bulk, true);
  assert.equal(search[0].stock_quantity, 3.5);
  assert.equal(
    server.requestsTo("/api/v1/sync/restore")[0].header("authorization"),
    `Bearer ${TOKEN}`,
  );
});
