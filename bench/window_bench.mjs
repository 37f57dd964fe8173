// The real window on a shop's file: cold start to an interactive point of
// sale, and a scanned barcode (typed with Enter, at machine speed, as a
// keyboard-wedge scanner sends it) to its line in the cart, timed inside the
// page from the Enter key to the cart's change.
//
//   KESTO_POS_BIN=build/release/kesto-pos node bench/window_bench.mjs DATA_DIR [RUNS] [JSON]
//
// DATA_DIR must hold a generated shop with an open register; it is used in
// place (scans add lines to the stored cart, never sales).
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { Session, startDriver, startXvfb } from "../ui/e2e/webdriver.mjs";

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

function press(s, keys) {
  const actions = [];
  for (const k of keys) actions.push({ type: "keyDown", value: k }, { type: "keyUp", value: k });
  return fetch(`${s.url}/actions`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ actions: [{ type: "key", id: "scanner", actions }] }),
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
const driver = await startDriver({ ...process.env, DISPLAY: xvfb.display, NO_AT_BRIDGE: "1" });
const starts = [];
const inPage = [];
const scans = [];
try {
  for (let run = 0; run < runs; run++) {
    const t0 = performance.now();
    const s = await Session.start(driver.base, BIN, ["--automation", "--data", dataDir]);
    // Polled without pauses: the figure is an upper bound by one round trip.
    let ready = 0;
    for (;;) {
      ready = await s.execute(
        "return document.querySelector('[data-testid=pos-search]') && !document.querySelector('[data-testid=open-cash-dialog]') ? performance.now() : 0;",
      );
      if (ready) break;
      if (performance.now() - t0 > 30_000) throw new Error("the point of sale did not appear");
    }
    starts.push(performance.now() - t0);
    inPage.push(ready);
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
        await s.waitFor("the line in the cart", async () =>
          (await s.execute("return window.__scan.times.length;")) > before,
        );
      }
      scans.push(...(await s.execute("return window.__scan.times;")));
      await s.execute("localStorage.removeItem('kesto.cart');");
    }
    await s.close();
  }
} finally {
  driver.stop();
  xvfb.stop();
}

const rows = [
  ["cold start to point of sale (wall)", stats(starts), 1000],
  ["  of which in the page", stats(inPage), null],
  ["scan to line in cart", stats(scans), 50],
];
for (const [name, { median, p95 }, target] of rows) {
  const verdict = target === null ? "" : median < target ? "PASS" : "MISS";
  console.log(
    `${name.padEnd(36)} ${median.toFixed(1).padStart(9)} ${p95.toFixed(1).padStart(9)} ${String(target ?? "-").padStart(7)} ${verdict}`,
  );
}
if (jsonOut) {
  writeFileSync(
    jsonOut,
    JSON.stringify({ runs, scans: scans.length, cold_start_ms: stats(starts), in_page_ms: stats(inPage), scan_to_cart_ms: stats(scans) }, null, 2) + "\n",
  );
}
