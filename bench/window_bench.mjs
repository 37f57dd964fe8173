// The real window on a shop's file: cold start to an interactive point of
// sale, beside a bare WebKitGTK window's start (bench/bare_window.c), and a
// scanned barcode (typed with Enter, at machine speed, as a
// keyboard-wedge scanner sends it) to its line in the cart, timed inside the
// page from the Enter key to the cart's change; the catalogue's search typed
// into the products view to its first page of rows on screen, and a next
// page to its rows; every view opened in turn, with the window's peak
// memory after each, and "Reportes" timed to its table of the day's sales
// on the shop's last day and on a day of 5 000 sales; and the program's
// peak memory over the runs.
//
//   KESTO_POS_BIN=build/release/kesto-pos node bench/window_bench.mjs DATA_DIR [RUNS] [JSON]
//
// DATA_DIR must hold a generated shop with an open register; it is used in
// place (scans add lines to the stored cart, never sales). The day of 5 000
// sales is generated anew in a folder of its own with the kesto-bench beside
// KESTO_POS_BIN (or KESTO_BENCH_BIN), so that its day is today. The bare
// window is compiled with cc and pkg-config at each run.
//
// KESTO_BENCH_ONLY=start runs the cold-start rounds alone (with the bare
// window), without the scans, the catalogue, the views' tour and the busy
// day. KESTO_BENCH_ONLY=reports runs the views' tour alone, RUNS times on
// each of the two days (with a second build, the two in turn), and prints
// "Reportes" to its table, its longest frame and what opening it added to
// the window's peak, each run and their medians. KESTO_POS_BEFORE_BIN
// names a second build of the program, started in the same rounds in turn
// with the two others, so that a change is measured against the program
// without it under the same load: its figures and its own ratio are
// printed beside. Each start waits until the last window's processes are
// gone (closeStarted).
//
// Cold start is what a person waits: from the kernel starting the kesto-pos
// process to the point of sale ready for a scan, both read on the same
// clock. WebKitWebDriver's own session set-up comes before the process
// exists and is left out; the wall figure from asking for the session is
// kept beside it.
import { execFileSync } from "node:child_process";
import {
  existsSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  Session,
  sleep,
  startDriver,
  startXvfb,
} from "../ui/e2e/webdriver.mjs";

const BIN = process.env.KESTO_POS_BIN;
const [dataDir, runsText = "5", jsonOut = ""] = process.argv.slice(2);
if (!BIN || !dataDir) {
  console.error(
    "uso: KESTO_POS_BIN=... node bench/window_bench.mjs DATA_DIR [RUNS] [JSON]",
  );
  process.exit(2);
}
const runs = Math.max(1, Number(runsText) || 5);
const startOnly = process.env.KESTO_BENCH_ONLY === "start";
const reportsOnly = process.env.KESTO_BENCH_ONLY === "reports";
const BEFORE_BIN = process.env.KESTO_POS_BEFORE_BIN || null;
const SCANS = 20;

function stats(values) {
  const v = [...values].sort((a, b) => a - b);
  return {
    median: v[Math.floor(v.length / 2)],
    p95: v[Math.min(v.length - 1, Math.floor(v.length * 0.95))],
  };
}

// --- Processes, read from /proc -------------------------------------------

const CLOCK_TICK_MS =
  1000 / Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());

// Fields of /proc/PID/stat after the command name (which may hold spaces):
// [0] is the state, [1] the parent, [19] the start in clock ticks since boot.
function statFields(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  return text.slice(text.lastIndexOf(")") + 2).split(" ");
}

function commandName(pid) {
  return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
}

// Every process below `root`, read at one moment.
function descendants(root) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const parent = Number(statFields(name)[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      /* gone meanwhile */
    }
  }
  const found = [];
  const queue = [root];
  while (queue.length) {
    for (const child of children.get(queue.shift()) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

// The one program of that file the driver started (others may be running
// on the machine, under other drivers). The kernel keeps a process's name
// to 15 characters.
function programPid(driverPid, binary) {
  const name = basename(binary).slice(0, 15);
  const pids = descendants(driverPid).filter((pid) => {
    try {
      return commandName(pid) === name;
    } catch {
      return false;
    }
  });
  if (pids.length !== 1)
    throw new Error(
      `expected one ${name} under the driver, found ${pids.length}`,
    );
  return pids[0];
}

// The wall-clock time (ms since the epoch) at which the system booted, so a
// process's start (ticks since boot) compares with the page's Date.now().
// /proc/uptime counts in hundredths: waiting for it to turn over pins the
// offset to well under a millisecond instead of up to ten.
function bootEpochMs() {
  const uptime = () => readFileSync("/proc/uptime", "utf8").split(" ")[0];
  const first = uptime();
  for (;;) {
    const now = uptime();
    const wall = performance.timeOrigin + performance.now();
    if (now !== first) return wall - Number(now) * 1000;
  }
}

// Worked out once, before any start is timed: its wait for the turnover
// spins a core, which the program starting beside it would feel.
const BOOT_EPOCH_MS = bootEpochMs();

// The process's start on the wall clock; the kernel keeps it to the clock
// tick, so the figure is late by less than one tick.
// Closes a started window and waits until its processes (the program and
// its WebKit children) are gone: a start made while the last one still tears
// down (its page processes exiting, its journal folded back into the shop's
// file) is slowed by it, and in turns of three the same kind would always
// pay for it.
async function closeStarted({ s, pid }) {
  const pids = [pid, ...descendants(pid)];
  await s.close();
  const until = performance.now() + 10_000;
  while (pids.some((p) => existsSync(`/proc/${p}`)) && performance.now() < until)
    await sleep(20);
  await sleep(200);
}

function startEpochMs(pid) {
  return BOOT_EPOCH_MS + Number(statFields(pid)[19]) * CLOCK_TICK_MS;
}

function peakKb(pid) {
  const match = /^VmHWM:\s+(\d+) kB/m.exec(
    readFileSync(`/proc/${pid}/status`, "utf8"),
  );
  return match ? Number(match[1]) : 0;
}

// The program's peak resident memory and its WebKit processes' (the web
// page, the network process), each its own high-water mark, summed.
function peakRss(pid) {
  const parts = { "kesto-pos": peakKb(pid) };
  for (const child of descendants(pid)) {
    try {
      const name = commandName(child);
      parts[name] = (parts[name] ?? 0) + peakKb(child);
    } catch {
      /* gone meanwhile */
    }
  }
  const total = Object.values(parts).reduce((a, b) => a + b, 0);
  return { total, parts };
}

// The moment the point of sale is on screen, ready for a scan: its search
// box shown, no opening dialog over it (DATA_DIR has an open register, so
// none comes later). A WebDriver round trip takes tens of milliseconds while
// the page is busy starting, so instead of sampling the page from outside,
// the first probe leaves a watcher in the page that notes the first painted
// frame (the task after the animation frame) in which the point of sale
// shows; later probes read that note. A probe that lands on the page before
// its navigation is done finds no watcher next time and leaves another.
const READY_PROBE = `
  const showing = () =>
    document.querySelector("[data-testid=pos-search]") &&
    !document.querySelector("[data-testid=open-cash-dialog]");
  if (!window.__ready) {
    const state = (window.__ready = { seen: false, at: 0 });
    const check = () => {
      if (state.seen || !showing()) return;
      state.seen = true;
      requestAnimationFrame(() => setTimeout(() => (state.at = performance.now())));
    };
    new MutationObserver(check).observe(document, { subtree: true, childList: true });
    check();
  }
  const at = window.__ready.at;
  return at ? [performance.timeOrigin + at, at] : null;`;

function press(s, keys) {
  const actions = [];
  for (const k of keys)
    actions.push({ type: "keyDown", value: k }, { type: "keyUp", value: k });
  return fetch(`${s.url}/actions`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      actions: [{ type: "key", id: "scanner", actions }],
    }),
  });
}

const barcodes = execFileSync("sqlite3", [
  `${dataDir}/kesto.db`,
  `SELECT barcode FROM product WHERE is_active = 1 AND barcode IS NOT NULL ORDER BY random() LIMIT ${SCANS}`,
])
  .toString()
  .trim()
  .split("\n");

// What an owner types into the products view: a piece of a product's name
// (thousands of matches) and digits from inside a barcode (one or two, the
// case where the list reads furthest to fill its page). Each text once: the
// same text typed again asks for nothing new.
const SEARCHES = 10;
const searchTerms = execFileSync("sqlite3", [
  `${dataDir}/kesto.db`,
  `SELECT lower(substr(name, 2, 4)) FROM product WHERE is_active = 1 ORDER BY random() LIMIT ${SEARCHES / 2};` +
    `SELECT substr(barcode, 3, 7) FROM product WHERE is_active = 1 AND length(barcode) >= 9 ORDER BY random() LIMIT ${SEARCHES / 2}`,
])
  .toString()
  .split("\n")
  .filter((t, i, all) => t.trim() !== "" && all.indexOf(t) === i);
const PAGES = 10;

// The products view timed from inside the page. A search starts at the
// keydown of its last key and ends at the first painted frame (the task
// after the animation frame) in which the screen shows the answer for that
// text; a page starts at the click on "Siguiente". The bridge is watched
// for the list's answer, to split each figure into the command's round trip
// and the drawing of the page.
const CATALOGUE_PROBE = `
  const screen = () => document.querySelector("[data-testid=products-screen]");
  const c = (window.__cat = { start: 0, want: null, sent: 0, answered: 0, times: [] });
  const handler = window.webkit.messageHandlers.kesto;
  const post = handler.postMessage.bind(handler);
  handler.postMessage = (message) => {
    const answer = post(message);
    if (message && message.cmd === "list_products") {
      const sent = performance.now();
      answer.then(() => { c.sent = sent; c.answered = performance.now(); }, () => {});
    }
    return answer;
  };
  document.addEventListener("keydown", (e) => {
    if (e.target && e.target.dataset && e.target.dataset.testid === "product-search")
      c.start = performance.now();
  }, true);
  new MutationObserver(() => {
    const el = screen();
    if (!c.want || !el || el.hasAttribute("data-loading")) return;
    if (el.dataset.search !== c.want.search || el.dataset.page !== String(c.want.page)) return;
    c.want = null;
    const { start, sent, answered } = c;
    requestAnimationFrame(() => setTimeout(() => {
      const now = performance.now();
      c.times.push({
        total: now - start,
        answer: answered > start ? answered - sent : null,
        draw: answered > start ? now - answered : null,
        rows: document.querySelectorAll("[data-testid=product-table] tbody tr").length,
      });
    }));
  }).observe(document.body, {
    subtree: true, childList: true, attributes: true,
    attributeFilter: ["data-loading", "data-search", "data-page"],
  });`;

async function timedList(s, what, act) {
  const before = await s.execute("return window.__cat.times.length;");
  await act();
  await s.waitFor(
    what,
    async () => (await s.execute("return window.__cat.times.length;")) > before,
  );
  return s.execute("return window.__cat.times[window.__cat.times.length - 1];");
}

async function measureCatalogue(s) {
  await s.ctrl("2");
  await s.waitForSelector("[data-testid=product-table]");
  await s.execute(CATALOGUE_PROBE);
  const searches = [];
  const select =
    "const e = document.querySelector('[data-testid=product-search]'); e.focus(); e.select();";
  for (const term of searchTerms) {
    await s.execute(
      `${select} window.__cat.want = { search: arguments[0], page: 1 };`,
      [term],
    );
    const t = await timedList(s, `the rows for "${term}"`, () =>
      press(s, [...term]),
    );
    if (t.rows === 0) throw new Error(`no rows for "${term}"`);
    searches.push(t);
  }
  // Back to the whole catalogue, then page after page.
  await s.execute(`${select} window.__cat.want = { search: "", page: 1 };`);
  await timedList(s, "the whole catalogue", () => press(s, ["\uE003"]));
  const pages = [];
  for (let page = 2; page <= PAGES + 1; page++) {
    pages.push(
      await timedList(s, `page ${page}`, () =>
        s.execute(
          `window.__cat.want = { search: "", page: ${page} }; window.__cat.start = performance.now();` +
            "[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Siguiente').click();",
        ),
      ),
    );
  }
  return { searches, pages };
}

const HERE = dirname(fileURLToPath(import.meta.url));
const BENCH_BIN =
  process.env.KESTO_BENCH_BIN ?? join(dirname(BIN), "kesto-bench");
const work = mkdtempSync(join(tmpdir(), "kesto-window-bench-"));

// The floor: a bare WebKitGTK window, built here from its C file.
const BARE_BIN = join(work, "bare-window");
execFileSync("sh", [
  "-c",
  'cc -O2 "$0" $(pkg-config --cflags --libs webkit2gtk-4.1) -o "$1"',
  join(HERE, "bare_window.c"),
  BARE_BIN,
]);
// "Reportes" shows the day the program's clock says. The large shop's last
// day is the day it was generated: when that is no longer today here, a
// time zone in which it still is (if one is within reach, UTC-12 to
// UTC+14) is given to the window and to the busy day's generation alike.
const [largeLastDay, largeSales] = execFileSync("sqlite3", [
  `${dataDir}/kesto.db`,
  "SELECT date(max(created_at)), count(*) FROM sale WHERE created_at >= date((SELECT max(created_at) FROM sale))",
])
  .toString()
  .trim()
  .split("|");
function zoneForDay(day) {
  const now = Date.now();
  for (let hours = -12; hours <= 14; hours++) {
    const local = new Date(now + hours * 3600_000).toISOString().slice(0, 10);
    // POSIX writes the offset west of Greenwich: UTC+3 is "<+03>-3".
    if (local === day)
      return `BENCH${hours >= 0 ? "-" : "+"}${Math.abs(hours)}`;
  }
  return null;
}
const localToday = execFileSync("date", ["+%F"]).toString().trim();
const zone =
  largeLastDay === localToday ? process.env.TZ : zoneForDay(largeLastDay);
const env = { ...process.env, ...(zone ? { TZ: zone } : {}) };

// A day of 5 000 sales, today (a shop of one day, generated anew).
const busyDay = join(work, "day");
if (!startOnly)
  execFileSync(BENCH_BIN, ["generate", "--size", "day", "--data", busyDay], {
    env,
    stdio: ["ignore", "ignore", "inherit"],
  });

const xvfb = await startXvfb();
const driver = await startDriver({
  ...env,
  DISPLAY: xvfb.display,
  NO_AT_BRIDGE: "1",
});
// Every start is measured with an empty stored cart: lines left from an
// earlier run (or an interrupted one) would be restored, each with its
// picture. Web storage reaches the disk a moment after the change, so the
// session that empties it waits before closing the program.
async function emptyStoredCart(s) {
  await s.execute("localStorage.removeItem('kesto.cart');");
  await sleep(1500);
}

// One start of `binary`, to its first frame ready for a scan.
async function coldStart(binary, args) {
  const t0 = performance.now();
  const s = await Session.start(driver.base, binary, args);
  const pid = programPid(driver.pid, binary);
  const started = startEpochMs(pid);
  for (;;) {
    const ready = await s.execute(READY_PROBE);
    if (ready)
      return {
        s,
        pid,
        start: ready[0] - started,
        inPage: ready[1],
        wall: performance.now() - t0,
      };
    if (performance.now() - t0 > 30_000)
      throw new Error(`${basename(binary)}: no first frame`);
  }
}

async function scanBarcodes(s) {
  await s.execute("localStorage.removeItem('kesto.cart'); location.reload();");
  await s.waitForSelector("[data-testid=pos-search]");
  // Enter's keydown starts the clock; the first change of the cart's
  // count after it stops it.
  await s.execute(`
    window.__scan = { start: 0, times: [] };
    window.addEventListener("keydown", (e) => {
      if (e.key === "Enter") window.__scan.start = performance.now();
    }, true);
    const count = () => document.querySelector("[data-testid=cart-count]")?.textContent;
    let last = count();
    new MutationObserver(() => {
      const now = count();
      if (now !== last && window.__scan.start) {
        window.__scan.times.push(performance.now() - window.__scan.start);
        window.__scan.start = 0;
      }
      last = now;
    }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
  for (const code of barcodes) {
    const before = await s.execute("return window.__scan.times.length;");
    await s.execute("document.activeElement && document.activeElement.blur();");
    await press(s, [...code, "\uE007"]);
    await s.waitFor(
      "the line in the cart",
      async () =>
        (await s.execute("return window.__scan.times.length;")) > before,
    );
  }
  return s.execute("return window.__scan.times;");
}

// "Reportes" timed from the keydown of Ctrl+5 to the first painted frame
// that shows the day's figures and table (or its empty notice), and every
// frame of the window from that keydown to half a second after: the gaps
// between animation frames are how long the window waited to draw.
const REPORTS_PROBE = `
  const r = (window.__rep = { start: 0, seen: false, shown: 0, rows: 0, count: "", gaps: [], last: 0, done: false });
  const frame = () => {
    const now = performance.now();
    r.gaps.push(now - r.last);
    r.last = now;
    if (r.shown && now > r.shown + 500) r.done = true;
    else requestAnimationFrame(frame);
  };
  document.addEventListener("keydown", (e) => {
    if (e.ctrlKey && e.key === "5" && !r.start) {
      r.start = r.last = performance.now();
      requestAnimationFrame(frame);
    }
  }, true);
  new MutationObserver(() => {
    if (!r.start || r.seen) return;
    const box = document.querySelector("[data-testid=today-sales]");
    const count = box && box.querySelector("[data-testid=today-count]");
    if (!count) return;
    r.seen = true;
    requestAnimationFrame(() => setTimeout(() => {
      r.shown = performance.now();
      r.count = count.textContent;
      r.rows = box.querySelectorAll("tbody tr[data-sale]").length;
    }));
  }).observe(document.body, { subtree: true, childList: true });`;

// The views in the order of their keys, each opened once: the window's
// peak memory (the sum of its processes' high-water marks) after each.
const VIEWS = [
  ["2", "catalog", "Productos"],
  ["3", "suppliers", "Proveedores"],
  ["4", "purchases", "Compras"],
  ["5", "reports", "Reportes"],
  ["6", "customers", "Clientes"],
  ["7", "settings", "Ajustes"],
];
async function tourViews(folder, binary = BIN) {
  const { s, pid } = await coldStart(binary, [
    "--automation",
    "--data",
    folder,
  ]);
  await sleep(1000);
  const steps = [{ view: "Punto de Venta", peak: peakRss(pid).total }];
  let reports = null;
  for (const [key, view, label] of VIEWS) {
    if (view === "reports") await s.execute(REPORTS_PROBE);
    await s.ctrl(key);
    await s.waitForSelector(`[data-testid=current-view][data-view=${view}]`);
    if (view === "reports") {
      await s.waitFor("the day's sales", () =>
        s.execute("return window.__rep.done;"),
      );
      const r = await s.execute("return window.__rep;");
      reports = {
        shown_ms: r.shown - r.start,
        longest_frame_ms: Math.max(...r.gaps),
        sales: Number(r.count),
        rows_drawn: r.rows,
      };
    }
    // The view's reads and drawing done.
    await sleep(1500);
    steps.push({ view: label, peak: peakRss(pid).total });
  }
  await closeStarted({ s, pid });
  const at = steps.findIndex(({ view }) => view === "Reportes");
  reports.peak_step_mb = (steps[at].peak - steps[at - 1].peak) / 1024;
  return { steps, reports };
}

// The tours alone, in turn with the second build if there is one.
async function reportsRounds() {
  const builds = BEFORE_BIN ? [BIN, BEFORE_BIN] : [BIN];
  const results = {};
  for (const day of ["large", "day"])
    for (const binary of builds) results[`${day} ${binary}`] = [];
  for (let run = 0; run < runs; run++)
    for (const [day, folder] of [
      ["large", dataDir],
      ["day", busyDay],
    ])
      for (let i = 0; i < builds.length; i++) {
        const binary = builds[(i + run) % builds.length];
        results[`${day} ${binary}`].push(
          (await tourViews(folder, binary)).reports,
        );
      }
  return results;
}

function printReportsRounds(results) {
  const median = (v) => stats(v).median.toFixed(1).padStart(7);
  for (const [key, list] of Object.entries(results)) {
    const [day, binary] = key.split(" ");
    console.log(
      `${day === "large" ? "large shop's last day" : "a day of 5 000 sales"}, ${binary} (${list[0].sales} sales):`,
    );
    for (const [name, field] of [
      ["Reportes to its table (ms)", "shown_ms"],
      ["longest frame meanwhile (ms)", "longest_frame_ms"],
      ["peak step on opening it (MB)", "peak_step_mb"],
    ])
      console.log(
        `  ${name.padEnd(30)} median ${median(list.map((r) => r[field]))}   each ${list.map((r) => r[field].toFixed(1)).join(" ")}`,
      );
  }
}

const starts = [];
const walls = [];
const inPage = [];
const bareStarts = [];
const bareInPage = [];
const beforeStarts = [];
const beforeInPage = [];
let scans = [];
let catalogue = { searches: [], pages: [] };
let peak = { total: 0, parts: {} };
let bareMemory = 0;
const tours = {};
let reportsResults = null;
try {
  {
    const s = await Session.start(driver.base, BIN, [
      "--automation",
      "--data",
      dataDir,
    ]);
    await s.waitForSelector("[data-testid=pos-search]");
    await emptyStoredCart(s);
    await s.close();
    const bare = await coldStart(BARE_BIN, ["--automation"]);
    await closeStarted(bare);
  }
  // Alternating, each round starting with the other, so that the machine's
  // moods fall on both alike (with a build to compare, the three in turn).
  const kinds = BEFORE_BIN
    ? ["bare", "program", "before"]
    : ["bare", "program"];
  for (let run = 0; run < (reportsOnly ? 0 : runs); run++) {
    const order = kinds.map((_, i) => kinds[(i + run) % kinds.length]);
    for (const which of order) {
      if (which === "before") {
        const b = await coldStart(BEFORE_BIN, [
          "--automation",
          "--data",
          dataDir,
        ]);
        beforeStarts.push(b.start);
        beforeInPage.push(b.inPage);
        await closeStarted(b);
        continue;
      }
      if (which === "bare") {
        const bare = await coldStart(BARE_BIN, ["--automation"]);
        bareStarts.push(bare.start);
        bareInPage.push(bare.inPage);
        bareMemory = Math.max(bareMemory, peakRss(bare.pid).total);
        await closeStarted(bare);
        continue;
      }
      const {
        s,
        pid,
        start,
        inPage: page,
        wall,
      } = await coldStart(BIN, ["--automation", "--data", dataDir]);
      walls.push(wall);
      starts.push(start);
      inPage.push(page);
      if (run === runs - 1 && !startOnly) {
        scans = await scanBarcodes(s);
        await emptyStoredCart(s);
        catalogue = await measureCatalogue(s);
      }
      // Read last thing before the program ends: each high-water mark covers
      // the whole run.
      const rss = peakRss(pid);
      if (rss.total > peak.total) peak = rss;
      await closeStarted({ s, pid });
    }
  }
  if (reportsOnly) reportsResults = await reportsRounds();
  else if (!startOnly) {
    tours.large = await tourViews(dataDir);
    tours.day = await tourViews(busyDay);
  }
} finally {
  driver.stop();
  xvfb.stop();
  rmSync(work, { recursive: true, force: true });
}

if (reportsOnly) {
  printReportsRounds(reportsResults);
  if (jsonOut)
    writeFileSync(jsonOut, JSON.stringify(reportsResults, null, 2) + "\n");
  process.exit(0);
}

// The second build's figures beside the program's, and every start in run
// order, for the JSON file.
function beforeFigures() {
  const floorMs = stats(bareStarts).median;
  return {
    ...(BEFORE_BIN
      ? {
          before_cold_start_ms: stats(beforeStarts),
          before_in_page_ms: stats(beforeInPage),
          before_cold_start_ratio: stats(beforeStarts).median / floorMs,
        }
      : {}),
    starts_ms: { program: starts, before: beforeStarts, bare: bareStarts },
  };
}

function printStarts() {
  const fmt = (name, v, extra = "") =>
    console.log(
      `${name.padEnd(46)} ${v.median.toFixed(1).padStart(9)} ${v.p95.toFixed(1).padStart(9)} ${extra}`,
    );
  const floorMs = stats(bareStarts).median;
  const ratio = (v) => (stats(v).median / floorMs).toFixed(2);
  console.log(
    `${"(ms)".padEnd(46)} ${"median".padStart(9)} ${"p95".padStart(9)}`,
  );
  fmt(
    "cold start, process to point of sale",
    stats(starts),
    `ratio ${ratio(starts)} (target 1.3)`,
  );
  fmt("  of which in the page", stats(inPage));
  if (BEFORE_BIN) {
    fmt(
      "before: cold start",
      stats(beforeStarts),
      `ratio ${ratio(beforeStarts)}`,
    );
    fmt("  of which in the page", stats(beforeInPage));
  }
  fmt("bare WebKitGTK window, to first frame", stats(bareStarts));
  fmt("  of which in the page", stats(bareInPage));
  console.log(
    `each, in run order: program ${starts.map(Math.round).join(" ")}`,
  );
  if (BEFORE_BIN)
    console.log(
      `                    before  ${beforeStarts.map(Math.round).join(" ")}`,
    );
  console.log(
    `                    bare    ${bareStarts.map(Math.round).join(" ")}`,
  );
  // A full run writes its file at the end, with these figures in it.
  if (jsonOut && startOnly)
    writeFileSync(
      jsonOut,
      JSON.stringify(
        {
          runs,
          cold_start_ms: stats(starts),
          in_page_ms: stats(inPage),
          bare_window_start_ms: stats(bareStarts),
          bare_window_in_page_ms: stats(bareInPage),
          cold_start_ratio: stats(starts).median / floorMs,
          ...beforeFigures(),
        },
        null,
        2,
      ) + "\n",
    );
}
if (startOnly || BEFORE_BIN) printStarts();
if (startOnly) process.exit(0);

const searchTotals = catalogue.searches.map((t) => t.total);
const afterPause = searchTotals.map((t) => t - 200);
const pageTotals = catalogue.pages.map((t) => t.total);
const floor = stats(bareStarts);
const program = stats(starts);
const startRatio = program.median / floor.median;
const one = (v) => ({ median: v, p95: v });
const rows = [
  ["cold start, process to point of sale", program, 1000],
  ["  of which in the page", stats(inPage), null],
  ["  wall, from asking the driver", stats(walls), null],
  ["bare WebKitGTK window, to first frame", floor, null],
  ["  of which in the page", stats(bareInPage), null],
  ["scan to line in cart", stats(scans), 50],
  ["search typed to rows shown", stats(searchTotals), 300],
  ["  of which after the 200 ms pause", stats(afterPause), 100],
  [
    "  list_products answer",
    stats(catalogue.searches.map((t) => t.answer ?? 0)),
    null,
  ],
  [
    "  drawing the rows",
    stats(catalogue.searches.map((t) => t.draw ?? 0)),
    null,
  ],
  ["next page to rows shown", stats(pageTotals), 100],
  [
    "  drawing a page of 50 rows",
    stats(catalogue.pages.map((t) => t.draw ?? 0)),
    50,
  ],
];
for (const [name, r] of [
  ["large shop's last day", tours.large.reports],
  ["a day of 5 000 sales", tours.day.reports],
]) {
  rows.push([`Reportes to its table, ${name}`, one(r.shown_ms), 300]);
  rows.push([`  longest frame meanwhile`, one(r.longest_frame_ms), 100]);
}
const line = (name, median, p95, target, verdict) =>
  console.log(
    `${name.padEnd(46)} ${median.padStart(9)} ${p95.padStart(9)} ${String(target).padStart(7)} ${verdict}`,
  );
line("(ms)", "median", "p95", "target", "");
for (const [name, { median, p95 }, target] of rows) {
  const verdict = target === null ? "" : median < target ? "PASS" : "MISS";
  line(name, median.toFixed(1), p95.toFixed(1), target ?? "-", verdict);
}
line(
  "cold start / bare window",
  startRatio.toFixed(2),
  "",
  "1.3",
  startRatio <= 1.3 ? "PASS" : "MISS",
);
const mb = (kb) => (kb / 1024).toFixed(1);
console.log(
  `peak RSS (program + WebKit processes)  ${mb(peak.total).padStart(9)} MB   ` +
    Object.entries(peak.parts)
      .map(([name, kb]) => `${name} ${mb(kb)}`)
      .join(", "),
);
console.log(
  `peak RSS of the bare window             ${mb(bareMemory).padStart(9)} MB`,
);
// Opening "Reportes" may add at most this much to the window's peak.
const REPORTS_MB = 60;
const reportsStep = {};
for (const [key, name] of [
  [
    "large",
    `the large shop's last day (${largeLastDay}, ${largeSales} sales` +
      (zone && zone !== process.env.TZ
        ? `, today in TZ=${zone})`
        : zone
          ? ")"
          : ", not today here)"),
  ],
  ["day", "a day of 5 000 sales"],
]) {
  const { steps, reports } = tours[key];
  console.log(
    `views opened in turn on ${name}; "Reportes" showed ${reports.sales} sales, ${reports.rows_drawn} rows drawn:`,
  );
  steps.forEach(({ view, peak: kb }, i) => {
    const step = i === 0 ? 0 : (kb - steps[i - 1].peak) / 1024;
    const isReports = view === "Reportes";
    if (isReports) reportsStep[key] = step;
    console.log(
      `  peak after ${view.padEnd(15)} ${mb(kb).padStart(9)} MB  ${i === 0 ? "" : `+${step.toFixed(1)} MB`}` +
        (isReports
          ? `   target +${REPORTS_MB} MB ${step <= REPORTS_MB ? "PASS" : "MISS"}`
          : ""),
    );
  });
}
if (jsonOut) {
  writeFileSync(
    jsonOut,
    JSON.stringify(
      {
        runs,
        scans: scans.length,
        cold_start_ms: program,
        in_page_ms: stats(inPage),
        wall_start_ms: stats(walls),
        bare_window_start_ms: floor,
        bare_window_in_page_ms: stats(bareInPage),
        cold_start_ratio: startRatio,
        ...beforeFigures(),
        scan_to_cart_ms: stats(scans),
        search_terms: searchTerms,
        search_to_rows_ms: stats(searchTotals),
        search_after_pause_ms: stats(afterPause),
        search_answer_ms: stats(catalogue.searches.map((t) => t.answer ?? 0)),
        search_draw_ms: stats(catalogue.searches.map((t) => t.draw ?? 0)),
        next_page_ms: stats(pageTotals),
        page_draw_ms: stats(catalogue.pages.map((t) => t.draw ?? 0)),
        peak_rss_kb: peak.total,
        peak_rss_kb_by_process: peak.parts,
        bare_window_peak_rss_kb: bareMemory,
        reports_large_last_day: {
          ...tours.large.reports,
          peak_step_mb: reportsStep.large,
        },
        reports_busy_day: {
          ...tours.day.reports,
          peak_step_mb: reportsStep.day,
        },
        views_peak_kb: {
          large: tours.large.steps,
          day: tours.day.steps,
        },
      },
      null,
      2,
    ) + "\n",
  );
}
