// What the end-to-end files do with the window and the data folder, written
// once: records to seed a shop with, kesto-call runs of several commands, key
// presses through WebDriver actions, finding a control by its text, and the
// waits a person makes before reading or typing.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { CALL, shot } from "./program.mjs";

// The key under which WebDriver hands back an element.
export const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

// WebDriver's codes for the keys the tests press.
export const KEY = {
  backspace: "\uE003",
  tab: "\uE004",
  enter: "\uE007",
  shift: "\uE008",
  escape: "\uE00C",
  ctrl: "\uE009",
  right: "\uE014",
  down: "\uE015",
  del: "\uE017",
  f4: "\uE034",
  f8: "\uE038",
};

// Runs commands against the data folder in one kesto-call; answers each
// one's {ok, value|error}, in order.
export function kestoAnswers(dir, commands) {
  if (!CALL) throw new Error("KESTO_CALL_BIN must name the kesto-call program");
  const input = commands.map(([name, args]) => `${name} ${JSON.stringify(args ?? {})}`).join("\n");
  const run = spawnSync(CALL, ["--data", dir, "-"], {
    input,
    encoding: "utf8",
    // A busy day's list is megabytes (the default is one).
    maxBuffer: 64 * 1024 * 1024,
    env: { ...process.env, ASAN_OPTIONS: "detect_leaks=0" },
  });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout
    .trim()
    .split("\n")
    .map((line) => JSON.parse(line));
}

// The same, for commands that must all succeed: answers their values.
export function kestoCall(dir, commands) {
  return kestoAnswers(dir, commands).map((answer) => {
    assert.ok(answer.ok, answer.error);
    return answer.value;
  });
}

export const one = (dir, name, args) => kestoCall(dir, [[name, args]])[0];

// The arguments of save_store for a shop known only by its name.
export function storeRecord(name) {
  return { store: { name, address: "", phone: "", owner_name: "" } };
}

// The arguments of create_product: a piece product of the catalogue with
// nothing but its name, price and stock, and whatever `fields` set.
export function productRecord(fields) {
  return {
    product: {
      id: null,
      barcode: null,
      name: "",
      sale_price: 10,
      cost_price: null,
      brand: null,
      supplier_id: null,
      category_id: null,
      description: null,
      unit: "pz",
      min_stock: null,
      is_active: true,
      is_bulk: false,
      initial_stock: 20,
      ...fields,
    },
  };
}

// A product sold by the piece, or by weight (kg) when `bulk`.
export function saleProduct(barcode, name, price, bulk = false) {
  return productRecord({
    barcode,
    name,
    sale_price: price,
    unit: bulk ? "kg" : "pz",
    is_bulk: bulk,
  });
}

// The arguments of create_customer: an active customer with whatever
// `fields` set.
export function customerRecord(fields) {
  return {
    customer: {
      id: null,
      name: "",
      phone: null,
      notes: null,
      credit_limit: null,
      is_active: true,
      ...fields,
    },
  };
}

// The lines in the point of sale's cart.
export const cartLines = (s) => count(s, "[data-testid=cart] [data-line]");

// A user's rights with every guarded action off.
export const NO_RIGHTS = {
  can_cancel_sale: false,
  can_cash_movement: false,
  can_close_register: false,
  can_edit_products: false,
  can_manage_purchases: false,
  can_view_reports: false,
  can_give_credit: false,
  can_discount: false,
  is_active: true,
};

function keyActions(s, actions) {
  return fetch(`${s.url}/actions`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ actions: [{ type: "key", id: "keyboard", actions }] }),
  }).then((r) => assert.ok(r.ok, `actions: ${r.status}`));
}

// Key presses sent to whatever has the focus, at machine speed, as a
// keyboard-wedge scanner or a PIN pad sends them.
export function press(s, keys) {
  const actions = [];
  for (const k of keys) actions.push({ type: "keyDown", value: k }, { type: "keyUp", value: k });
  return keyActions(s, actions);
}

// A key with a modifier held down (Ctrl+Delete, for one).
export function chord(s, modifier, key) {
  return keyActions(s, [
    { type: "keyDown", value: modifier },
    { type: "keyDown", value: key },
    { type: "keyUp", value: key },
    { type: "keyUp", value: modifier },
  ]);
}

// A visible, enabled element matched by `css` whose own text is `text`,
// inside `scope` when given.
export async function byText(s, css, text, scope = "body") {
  const el = await s.waitFor(`${css} "${text}" in ${scope}`, () =>
    s.execute(
      "const root = document.querySelector(arguments[2]); if (!root) return null;" +
        "return [...root.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1] && !e.disabled && e.getClientRects().length > 0) || null;",
      [css, text, scope],
    ),
  );
  return el[ELEMENT];
}

// A visible, enabled button by its text.
export const button = (s, text, scope = "body") => byText(s, "button", text, scope);

export const textOf = (s, css) => s.text(css).then((t) => (t ?? "").trim());

// Waits until the element's text is exactly `expected`.
export async function waitText(s, css, expected) {
  await s.waitFor(`"${expected}" in ${css}`, async () => (await textOf(s, css)) === expected);
}

export const bodyText = (s) => s.execute("return document.body.innerText;");

// Waits until `text` shows anywhere on the page; `what` names it when it does not.
export async function waitOnScreen(s, text, what = `"${text}" on screen`) {
  await s.waitFor(what, async () => (await bodyText(s)).includes(text));
}

// Waits until nothing matches `css`.
export async function gone(s, css) {
  await s.waitFor(
    `${css} to go`,
    async () => !(await s.execute("return !!document.querySelector(arguments[0]);", [css])),
  );
}

// Dialogs put the cursor in their first field a moment after opening; typing
// before that would be cut in two by the move.
export async function focused(s, id) {
  await s.waitFor(
    `the cursor in #${id}`,
    async () =>
      (await s.execute("return document.activeElement && document.activeElement.id;")) === id,
  );
}

export const currentView = (s) =>
  s.execute("return document.querySelector('[data-testid=current-view]')?.dataset.view ?? null;");

export function count(s, css) {
  return s.execute("return document.querySelectorAll(arguments[0]).length;", [css]);
}

// The first-run set-up with "bring my catalogue back" ticked: waits for the
// result card titled `title`.
export async function restoreAtSetup(s, storeName, title) {
  await s.waitForSelector("#store-name");
  await s.type(await s.find("#store-name"), storeName);
  await s.click(await s.find("input[name=restore]"));
  await s.click(await s.find("button[type=submit]"));
  await s.waitFor(
    "the restore result",
    async () => (await s.text("[data-slot=card-title]")) === title,
  );
}

// Runs `body` on the open window `s` and closes it after; on a failure a
// screenshot named `failureShot` shows where it stopped.
export async function closeAfter(s, failureShot, body) {
  try {
    await body();
  } catch (error) {
    await shot(s, failureShot).catch(() => undefined);
    await s.close().catch(() => undefined);
    throw error;
  }
  await s.close();
}

// Waits until a toast shows and stands over no control of the window (a
// toast that slides in may cross one for a moment; one that covers a
// control for as long as it shows fails, naming the control).
export async function toastCoversNothing(s) {
  let covered = [];
  await s.waitFor("a toast over no control", async () => {
    const under = await s.execute(`
        const toasts = [...document.querySelectorAll("[data-sonner-toast]")].map((t) => t.getBoundingClientRect());
        if (toasts.length === 0) return null;
        const over = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        return [...document.querySelectorAll("button, a, input, select, textarea, [role=button], [role=tab]")]
          .filter((e) => !e.closest("[data-sonner-toaster]"))
          .filter((e) => { const r = e.getBoundingClientRect(); return r.width > 0 && toasts.some((t) => over(t, r)); })
          .map((e) => e.textContent.trim() || e.getAttribute("aria-label") || e.placeholder || e.tagName);
      `);
    if (under?.length > 0) covered = under;
    if (under === null || under.length > 0) throw new Error(`under the toast: ${covered}`);
    return true;
  });
}
