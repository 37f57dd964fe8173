// Setting a new receipt printer up in the real window. The program talks to
// a CUPS scheduler of the test's own (kesto-test-cups --usb-printers): its
// device daemon finds two fake USB receipt printers, whose jobs are written
// to files. The wizard finds them, makes the queue on one, the settings name
// it with printing on, and the test ticket reaches that printer byte for
// byte; the tab's sample follows a typed header within half a second.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { call, shot, useProgram } from "./program.mjs";
import { button, currentView, storeRecord } from "./page.mjs";
import {
  SEP_32,
  TICKET_END,
  TICKET_START,
  pad,
  startTestCups,
  ticketBytes,
  waitForJobs as waitForCaptured,
} from "./test-cups.mjs";

const T20 = "usb://Kesto/TM-T20?serial=A1";

let scheduler;
before(async () => {
  const cups = await startTestCups(["--usb-printers"]);
  scheduler = { server: cups.server, printers: cups.usb_printers, stop: cups.stop };
  // Inherited by WebKitWebDriver, so by the program it starts, and by kesto-call.
  process.env.CUPS_SERVER = scheduler.server;
});
after(() => scheduler?.stop());

const { freshFolder, withProgram } = useProgram();

function waitForJobs(uri, count) {
  return waitForCaptured(scheduler.printers.find((p) => p.uri === uri).capture, count);
}

// The test ticket of a shop without address or phone, at 32 characters,
// byte by byte: ESC/POS commands and the text in code page 850.
function expectedSample(date) {
  const parts = [
    TICKET_START,
    [0x1b, 0x61, 0x01, 0x1b, 0x45, 0x01],
    "Abarrotes Do",
    [0xa4],
    "a Lupe\n",
    [0x1b, 0x61, 0x00, 0x1b, 0x45, 0x00],
    SEP_32,
    "Folio: PRUEBA\n",
    `Fecha: ${date}\n`,
    "Cajero: Prueba de impresi",
    [0xa2],
    "n\n",
    SEP_32,
    "Caf",
    [0x82],
    " de olla con canela y\npiloncillo\n",
    `  2 x 18.50${pad(16)}37.00\n`,
    "Jam",
    [0xa2],
    "n de pierna (granel)\n",
    `  0.25 x 120.00${pad(12)}30.00\n`,
    `  Descuento${pad(16)}-5.00\n`,
    SEP_32,
    `Subtotal${pad(19)}67.00\n`,
    `Descuento${pad(18)}-5.00\n`,
    [0x1b, 0x45, 0x01, 0x1d, 0x21, 0x01],
    `TOTAL${pad(21)}$62.00\n`,
    [0x1b, 0x45, 0x00, 0x1d, 0x21, 0x00],
    SEP_32,
    "Pago: Efectivo\n",
    `Recibido${pad(18)}100.00\n`,
    `Cambio${pad(21)}38.00\n`,
    SEP_32,
    [0x1b, 0x61, 0x01],
    "Gracias por su compra\n",
    TICKET_END,
  ];
  return ticketBytes(parts);
}

function checkSample(bytes) {
  const at = bytes.indexOf("Fecha: ");
  assert.ok(at > 0, "the ticket has its date");
  const date = bytes.subarray(at + 7, at + 23).toString("latin1");
  assert.deepEqual(bytes, expectedSample(date));
}

const wizardStep = (s) =>
  s.execute("return document.querySelector('[data-testid=printer-wizard]')?.dataset.step ?? null;");

// The button whose text is exactly `label` (within `scope`, a selector).
async function clickButton(s, label, scope = "body") {
  await s.click(await button(s, label, scope));
}

// Waits, inside the page, until the sample shows `text`; answers how many
// milliseconds that took from the moment it was asked.
function sampleShows(s, text) {
  return fetch(`${s.url}/execute/async`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      script: `const [text, done] = arguments;
        const start = performance.now();
        const look = () => {
          const box = document.querySelector('[data-testid=sample-ticket]');
          if (box && box.textContent.includes(text)) return done(performance.now() - start);
          if (performance.now() - start > 5000) return done(-1);
          requestAnimationFrame(look);
        };
        look();`,
      args: [text],
    }),
  })
    .then((r) => r.json())
    .then((j) => j.value);
}

test("a new USB printer set up with the wizard prints the test ticket", async () => {
  const dir = freshFolder();
  call(dir, "save_store", storeRecord("Abarrotes Doña Lupe"));
  call(dir, "open_cash_session", { input: { opening_amount: 500, cashier_name: "Rosa" } });
  assert.equal(call(dir, "get_settings").printer_enabled, false);

  await withProgram(dir, async (s) => {
    await s.waitForSelector("[data-testid=pos-search]");
    await s.ctrl("7");
    await s.waitFor("the settings view", async () => (await currentView(s)) === "settings");
    await s.click(await s.find("[data-key=printer]"));
    await s.waitForSelector("[data-testid=printer-panel]");
    await s.waitForSelector("[data-testid=no-printers]");
    await shot(s, "printer-setup-01-tab-empty");

    await s.click(await s.find("[data-testid=open-wizard]"));
    await s.waitForSelector("[data-testid=printer-wizard]");
    await shot(s, "printer-setup-02-connect");
    await clickButton(s, "Ya está conectada");
    const found = await s.waitFor("the two USB printers", async () => {
      const ports = await s.execute(
        "return [...document.querySelectorAll('[data-testid=wizard-port]')].map((p) => p.dataset.port);",
      );
      return ports.length === 2 ? ports : null;
    });
    assert.deepEqual(found, scheduler.printers.map((p) => p.uri).sort());
    await shot(s, "printer-setup-03-port");
    await s.click(await s.find(`[data-testid=wizard-port][data-port="${T20}"]`));
    await clickButton(s, "Siguiente");
    await s.waitFor("the create step", async () => (await wizardStep(s)) === "create");
    await shot(s, "printer-setup-04-create");
    await clickButton(s, "Crear cola");
    await s.waitFor("the test step", async () => (await wizardStep(s)) === "test");
    await shot(s, "printer-setup-05-test");

    const settings = call(dir, "get_settings");
    assert.equal(settings.printer_name, "Kesto_Ticket");
    assert.equal(settings.printer_enabled, true);

    await clickButton(s, "Imprimir prueba", "[data-testid=printer-wizard]");
    const [first] = await waitForJobs(T20, 1);
    checkSample(first);
    await clickButton(s, "Sí, quedó");
    await s.waitFor(
      "the wizard to close",
      async () =>
        !(await s.execute("return !!document.querySelector('[data-testid=printer-wizard]');")),
    );

    // The tab now names the queue, printing on; its own test print.
    await s.waitFor(
      "the queue on the selector",
      async () => (await s.text("[data-testid=printer-select]"))?.trim() === "Kesto_Ticket",
    );
    assert.equal(
      await s.execute(
        "return document.querySelector('[data-testid=printer-enabled]').getAttribute('aria-checked');",
      ),
      "true",
    );
    await clickButton(s, "Imprimir prueba", "[data-testid=printer-panel]");
    const jobs = await waitForJobs(T20, 2);
    checkSample(jobs[1]);

    // The sample follows the typing, unsaved.
    await s.waitForSelector("[data-testid=sample-ticket]");
    const header = "¡Bienvenidos, vecinos!";
    await s.type(await s.find("#printer-header"), header);
    const took = await sampleShows(s, header);
    assert.ok(took >= 0 && took <= 500, `the sample showed the header after ${took} ms`);
    await s.waitForSelector("[data-testid=unsaved]");
    await shot(s, "printer-setup-06-tab-configured");
  });
  assert.equal(call(dir, "get_settings").printer_header, null);
});

// Nothing may run off the 1024 x 768 window, whatever it shows: the page,
// and the wizard when it is open, scroll only downwards.
async function assertNoSidewaysOverflow(s, where) {
  const overflow = await s.execute(`
    const out = [];
    const page = document.documentElement;
    if (page.scrollWidth > page.clientWidth) out.push('page ' + page.scrollWidth);
    for (const sel of ['[data-testid=printer-wizard]', '[data-testid=printer-panel]']) {
      const e = document.querySelector(sel);
      if (e && e.scrollWidth > e.clientWidth + 1) out.push(sel + ' ' + e.scrollWidth + '>' + e.clientWidth);
    }
    return out;`);
  assert.deepEqual(overflow, [], `sideways overflow ${where}`);
}

test("the longest names and texts stay inside the window", async () => {
  const dir = freshFolder();
  call(dir, "save_store", storeRecord("Abarrotes Doña Lupe"));
  call(dir, "open_cash_session", { input: { opening_amount: 500, cashier_name: "Rosa" } });
  const [t20, t88] = scheduler.printers.map((p) => p.uri).sort();
  const longName = "Impresora_de_tickets_de_la_caja_principal_del_mostrador_1234";
  const cjkName = "東京".repeat(21);
  assert.equal([...longName].length, 60);
  call(dir, "printer_setup_create", { name: longName, port: t20 });
  call(dir, "printer_setup_create", { name: cjkName, port: t88 });
  call(dir, "update_settings", {
    settings: {
      ...call(dir, "get_settings"),
      printer_enabled: true,
      printer_name: longName,
      printer_header: "Encabezado".repeat(30),
      printer_footer: Array.from({ length: 12 }, (_, i) => `Renglón ${i + 1} del pie`).join("\n"),
      printer_copies: 5,
    },
  });

  await withProgram(dir, async (s) => {
    await s.waitForSelector("[data-testid=pos-search]");
    await s.ctrl("7");
    await s.waitFor("the settings view", async () => (await currentView(s)) === "settings");
    await s.click(await s.find("[data-key=printer]"));
    await s.waitForSelector("[data-testid=sample-ticket]");
    await assertNoSidewaysOverflow(s, "in the tab");
    await shot(s, "printer-setup-07-long-tab");
    await clickButton(s, "Ver último ticket");
    await s.waitForSelector("[data-testid=printer-message]");
    await s.execute("document.querySelector('[data-testid=printer-message]').scrollIntoView();");
    await shot(s, "printer-setup-08-long-tab-bottom");

    await s.click(await s.find("[data-testid=printer-select]"));
    await s.waitForSelector("[data-slot=select-content]");
    await shot(s, "printer-setup-09-long-select");
    await s.execute(
      "document.activeElement?.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));",
    );
    await s.waitFor(
      "the list to close",
      async () =>
        !(await s.execute("return !!document.querySelector('[data-slot=select-content]');")),
    );

    await s.click(await s.find("[data-testid=open-wizard]"));
    await clickButton(s, "Ya está conectada");
    await s.waitFor("the ports", () =>
      s.execute("return document.querySelectorAll('[data-testid=wizard-port]').length === 2;"),
    );
    await s.waitFor("the installed queues", () =>
      s.execute("return document.body.innerText.includes('¿Ya está instalada?');"),
    );
    await assertNoSidewaysOverflow(s, "in the port step");
    await shot(s, "printer-setup-10-long-port");
    await s.click(await s.find(`[data-testid=wizard-port][data-port="${t88}"]`));
    await clickButton(s, "Siguiente");
    const field = await s.find("#queue-name");
    await s.clear(field);
    await s.type(field, longName.toUpperCase());
    await s.waitForSelector("[data-testid=queue-exists]");
    await s.execute("document.querySelector('[data-testid=manual-queue-steps]').open = true;");
    await assertNoSidewaysOverflow(s, "in the create step");
    await shot(s, "printer-setup-11-long-create");
    await s.clear(field);
    await s.type(field, "語".repeat(43));
    await s.waitForSelector("[data-testid=queue-name-hint]");
    await assertNoSidewaysOverflow(s, "with a name too long");
    await shot(s, "printer-setup-12-long-name-refused");
    // A name CUPS would take but no print could reach is refused in place.
    await s.clear(field);
    await s.type(field, "--help");
    await s.waitFor("the hint to name the rule", () =>
      s.execute(
        "return document.querySelector('[data-testid=queue-name-hint]')?.textContent === " +
          "'No puede empezar con guion ni ser solo puntos.';",
      ),
    );
    assert.equal(
      await s.execute(
        "return [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Crear cola')?.disabled;",
      ),
      true,
    );
    await shot(s, "printer-setup-13-name-form-refused");
  });
});
