// A sale charged in the real window with automatic printing on reaches the
// shop's printer, byte for byte. The program prints to a CUPS scheduler of
// the test's own (kesto-test-cups: a private cupsd on a socket in its own
// folder, a raw queue whose jobs are written to files); CUPS_SERVER points
// the program and kesto-call at it, and nothing of the machine's CUPS is used.
//
// They reach it through a relay of the test's (a socket that passes every
// connection on), which can also go silent: it then takes connections and
// never answers, as a hung scheduler does.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createConnection, createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { call, shot, useProgram } from "./program.mjs";
import { KEY, button, focused, press, productRecord, storeRecord, textOf } from "./page.mjs";
import {
  SEP_32,
  TICKET_END,
  TICKET_START,
  pad,
  startTestCups,
  ticketBytes,
  waitForJobs,
} from "./test-cups.mjs";

const QUEUE = "tickets";

let scheduler;
const relay = { silent: false, server: null, dir: null, held: new Set() };
before(async () => {
  scheduler = await startTestCups([QUEUE]);
  relay.dir = mkdtempSync(join(tmpdir(), "kesto-relay-"));
  relay.server = createServer((client) => {
    if (relay.silent) {
      // Taken, never read and never answered.
      relay.held.add(client);
      client.pause();
      return;
    }
    // Each side's end is passed on once what it sent is written (pipe's own
    // end), never cut short: a reply must reach the program whole.
    const upstream = createConnection(scheduler.server);
    client.pipe(upstream).pipe(client);
    const broken = () => {
      client.destroy();
      upstream.destroy();
    };
    client.on("error", broken);
    upstream.on("error", broken);
  });
  const path = join(relay.dir, "cups.sock");
  await new Promise((resolve) => relay.server.listen(path, resolve));
  // Inherited by WebKitWebDriver, so by the program it starts, and by kesto-call.
  process.env.CUPS_SERVER = path;
});
after(async () => {
  for (const c of relay.held) c.destroy();
  relay.server?.close();
  if (relay.dir) rmSync(relay.dir, { recursive: true, force: true });
  await scheduler?.stop();
});

const { freshFolder, open } = useProgram();

// The ticket of a one-line cash sale at 32 characters, written out byte by
// byte: ESC/POS commands, the text in code page 850 (é is 0x82, ñ 0xA4).
function expectedTicket({ folio, date }) {
  const parts = [
    TICKET_START,
    [0x1b, 0x61, 0x01, 0x1b, 0x45, 0x01], // centred, bold
    "Abarrotes Do",
    [0xa4],
    "a Lupe\n",
    [0x1b, 0x61, 0x00, 0x1b, 0x45, 0x00],
    SEP_32,
    `Folio: ${folio}\n`,
    `Fecha: ${date}\n`,
    "Cajero: Rosa\n",
    SEP_32,
    "Caf",
    [0x82],
    " de olla\n",
    `  1 x 18.50${pad(16)}18.50\n`,
    SEP_32,
    `Subtotal${pad(19)}18.50\n`,
    [0x1b, 0x45, 0x01, 0x1d, 0x21, 0x01], // bold, double height
    `TOTAL${pad(21)}$18.50\n`,
    [0x1b, 0x45, 0x00, 0x1d, 0x21, 0x00],
    SEP_32,
    "Pago: Efectivo\n",
    `Recibido${pad(18)}100.00\n`,
    `Cambio${pad(21)}81.50\n`,
    SEP_32,
    [0x1b, 0x61, 0x01],
    "Gracias por su compra\n",
    TICKET_END,
  ];
  return ticketBytes(parts);
}

const DRAWER_KICK = Buffer.from([0x1b, 0x70, 0x00, 0x19, 0xfa]);

// A shop with one product, an open register and the printer on; `auto` is
// the automatic printing after each sale.
function printingShop({ auto }) {
  const dir = freshFolder();
  call(dir, "save_store", storeRecord("Abarrotes Doña Lupe"));
  const product = call(
    dir,
    "create_product",
    productRecord({ barcode: "7501000000011", name: "Café de olla", sale_price: 18.5 }),
  );

  call(dir, "open_cash_session", { input: { opening_amount: 500, cashier_name: "Rosa" } });
  call(dir, "update_settings", {
    settings: {
      ...call(dir, "get_settings"),
      printer_enabled: true,
      printer_name: QUEUE,
      printer_width: 58,
      printer_auto_print: auto,
      printer_open_drawer: true,
      printer_copies: 2,
    },
  });
  return { dir, product };
}

// Scans the product and charges it in cash, up to "Venta completada".
async function sellOne(s, product) {
  await s.waitForSelector("[data-testid=pos-search]");
  await s.execute("document.activeElement && document.activeElement.blur();");
  await press(s, [...product.barcode, KEY.enter]);
  await s.waitFor("the line in the cart", () =>
    s.execute("return document.querySelectorAll('[data-testid=cart] [data-line]').length === 1;"),
  );
  await press(s, [KEY.f4]);
  await s.waitForSelector("[data-testid=payment-dialog]");
  await focused(s, "pay-received");
  await s.type(await s.find("#pay-received"), "100");
  await s.type(await s.find("#pay-received"), KEY.enter);
  await s.waitForSelector("[data-testid=sale-complete]");
}

test("a sale charged with automatic printing on prints its ticket", async () => {
  assert.ok(existsSync(scheduler.server), "the private scheduler's socket");
  const { dir, product } = printingShop({ auto: true });
  const s = await open(dir);
  try {
    await sellOne(s, product);
    // Printed by itself, without a click.
    const message = await s.waitFor("the print's answer", () =>
      textOf(s, "[data-testid=print-message]"),
    );
    assert.equal(message, "Ticket impreso");
    await shot(s, "printing-01-sale-printed");
  } finally {
    await s.close();
  }

  const [sale] = call(dir, "get_today_sales");
  const ticket = expectedTicket({ folio: sale.folio, date: sale.created_at.slice(0, 16) });
  const [printed] = await waitForJobs(scheduler.captures[QUEUE], 1);
  // Two copies back to back, then the drawer kick once.
  assert.deepEqual(printed, Buffer.concat([ticket, ticket, DRAWER_KICK]));

  // The same sale printed again from outside the window is the same job.
  // kesto-call is waited for without this process's loop, so it goes to the
  // scheduler straight, not through the relay.
  const relayed = process.env.CUPS_SERVER;
  process.env.CUPS_SERVER = scheduler.server;
  try {
    call(dir, "print_sale_ticket", { saleId: sale.id, copies: null });
  } finally {
    process.env.CUPS_SERVER = relayed;
  }
  const [, again] = await waitForJobs(scheduler.captures[QUEUE], 2);
  assert.deepEqual(again, printed);
});

// The scheduler takes the connection and never answers: the print fails
// within its deadline with its failure text, and the window goes on drawing
// all the while (a print on the window's thread would stop every frame).
test("a print to a scheduler that never answers fails in time and never stops the window", async () => {
  const { dir, product } = printingShop({ auto: false });
  const s = await open(dir);
  try {
    await sellOne(s, product);
    relay.silent = true;
    await s.execute(`
      const gaps = (window.__frameGaps = { longest: 0, frames: 0 });
      let last = performance.now();
      const frame = (now) => {
        gaps.longest = Math.max(gaps.longest, now - last);
        gaps.frames += 1;
        last = now;
        if (!gaps.stop) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);`);
    const started = Date.now();
    await s.click(await button(s, "Imprimir ticket", "[data-testid=sale-complete]"));
    await s.waitFor("the print's failure", async () =>
      (await textOf(s, "[data-testid=print-message]")).startsWith("No se pudo imprimir"),
    );
    const took = Date.now() - started;
    const gaps = await s.execute("window.__frameGaps.stop = true; return window.__frameGaps;");
    await shot(s, "printing-02-scheduler-silent");
    // Six seconds for the whole job, and the page's own round trips.
    assert.ok(took < 9000, `the failure came after ${took} ms`);
    assert.ok(gaps.frames > 10, `only ${gaps.frames} frames drawn while the print waited`);
    assert.ok(gaps.longest < 250, `a frame waited ${Math.round(gaps.longest)} ms`);
  } finally {
    relay.silent = false;
    await s.close();
  }
});
