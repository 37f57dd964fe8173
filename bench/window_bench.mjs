// The real window on a shop's file: cold start to an interactive point of
// sale, and a scanned barcode (typed with Enter, at machine speed, as a
// keyboard-wedge scanner sends it) to its line in the cart, timed inside the
// page from the Enter key to the cart's change; and the program's peak
// memory over the runs.
//
//   KESTO_POS_BIN=build/release/kesto-pos node bench/window_bench.mjs DATA_DIR [RUNS] [JSON]
//
// DATA_DIR must hold a generated shop with an open register; it is used in
// place (scans add lines to the stored cart, never sales).
//
// Cold start is what a person waits: from the kernel starting the kesto-pos
// process to the point of sale ready for a scan, both read on the same
// clock. WebKitWebDriver's own session set-up comes before the process
// exists and is left out; the wall figure from asking for the session is
// kept beside it.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { basename } from "node:path";
import { Session, sleep, startDriver, startXvfb } from "../ui/e2e/webdriver.mjs";

const BIN = process.env.KESTO_POS_BIN;
const [dataDir, runsText = "5", jsonOut = ""] = process.argv.slice(2);
if (!BIN || !dataDir) {
  console.error("uso: KESTO_POS_BIN=... node bench/window_bench.mjs DATA_DIR [RUNS] [JSON]");
  process.exit(2);
}
const runs = Math.max(1, Number(runsText) || 5);
const SCANS = 20;

function stats(values) {
  const v = [...values].sort((a, b) => a - b);
  return {
    median: v[Math.floor(v.length / 2)],
    p95: v[Math.min(v.length - 1, Math.floor(v.length * 0.95))],
  };
}

// --- Processes, read from /proc -------------------------------------------

const CLOCK_TICK_MS = 1000 / Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());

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

// The kernel keeps a process's name to 15 characters.
const PROGRAM_NAME = basename(BIN ?? "").slice(0, 15);

// The one kesto-pos the driver started (others may be running on the
// machine, under other drivers).
function programPid(driverPid) {
  const pids = descendants(driverPid).filter((pid) => {
    try {
      return commandName(pid) === PROGRAM_NAME;
    } catch {
      return false;
    }
  });
  if (pids.length !== 1)
    throw new Error(`expected one kesto-pos under the driver, found ${pids.length}`);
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

// The process's start on the wall clock; the kernel keeps it to the clock
// tick, so the figure is late by less than one tick.
function startEpochMs(pid) {
  return bootEpochMs() + Number(statFields(pid)[19]) * CLOCK_TICK_MS;
}

function peakKb(pid) {
  const match = /^VmHWM:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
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
  for (const k of keys) actions.push({ type: "keyDown", value: k }, { type: "keyUp", value: k });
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

const xvfb = await startXvfb();
const driver = await startDriver({
  ...process.env,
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

const starts = [];
const walls = [];
const inPage = [];
const scans = [];
let peak = { total: 0, parts: {} };
try {
  {
    const s = await Session.start(driver.base, BIN, ["--automation", "--data", dataDir]);
    await s.waitForSelector("[data-testid=pos-search]");
    await emptyStoredCart(s);
    await s.close();
  }
  for (let run = 0; run < runs; run++) {
    const t0 = performance.now();
    const s = await Session.start(driver.base, BIN, ["--automation", "--data", dataDir]);
    const pid = programPid(driver.pid);
    const started = startEpochMs(pid);
    let ready = null;
    for (;;) {
      ready = await s.execute(READY_PROBE);
      if (ready) break;
      if (performance.now() - t0 > 30_000) throw new Error("the point of sale did not appear");
    }
    walls.push(performance.now() - t0);
    starts.push(ready[0] - started);
    inPage.push(ready[1]);
    if (run === runs - 1) {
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
          async () => (await s.execute("return window.__scan.times.length;")) > before,
        );
      }
      scans.push(...(await s.execute("return window.__scan.times;")));
      await emptyStoredCart(s);
    }
    // Read last thing before the program ends: each high-water mark covers
    // the whole run.
    const rss = peakRss(pid);
    if (rss.total > peak.total) peak = rss;
    await s.close();
  }
} finally {
  driver.stop();
  xvfb.stop();
}

const rows = [
  ["cold start, process to point of sale", stats(starts), 1000],
  ["  of which in the page", stats(inPage), null],
  ["  wall, from asking the driver", stats(walls), null],
  ["scan to line in cart", stats(scans), 50],
];
for (const [name, { median, p95 }, target] of rows) {
  const verdict = target === null ? "" : median < target ? "PASS" : "MISS";
  console.log(
    `${name.padEnd(38)} ${median.toFixed(1).padStart(9)} ${p95.toFixed(1).padStart(9)} ${String(target ?? "-").padStart(7)} ${verdict}`,
  );
}
const mb = (kb) => (kb / 1024).toFixed(1);
console.log(
  `peak RSS (program + WebKit processes)  ${mb(peak.total).padStart(9)} MB   ` +
    Object.entries(peak.parts)
      .map(([name, kb]) => `${name} ${mb(kb)}`)
      .join(", "),
);
if (jsonOut) {
  writeFileSync(
    jsonOut,
    JSON.stringify(
      {
        runs,
        scans: scans.length,
        cold_start_ms: stats(starts),
        in_page_ms: stats(inPage),
        wall_start_ms: stats(walls),
        scan_to_cart_ms: stats(scans),
        peak_rss_kb: peak.total,
        peak_rss_kb_by_process: peak.parts,
      },
      null,
      2,
    ) + "\n",
  );
}
