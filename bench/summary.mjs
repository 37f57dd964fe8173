// The end of `make bench`: the back end's figures and the window's, read from
// the two result files, printed as one table and written as one JSON file, so
// that a run reads in one place and two runs can be compared file to file.
//
//   node bench/summary.mjs BACKEND.json WINDOW.json OUT.json [EXPORT.json]
import { readFileSync, writeFileSync } from "node:fs";

const [backendFile, windowFile, outFile, exportFile] = process.argv.slice(2);
if (!backendFile || !windowFile || !outFile) {
  console.error(
    "uso: node bench/summary.mjs BACKEND.json WINDOW.json OUT.json [EXPORT.json]",
  );
  process.exit(2);
}
const backend = JSON.parse(readFileSync(backendFile, "utf8"));
const windowRun = JSON.parse(readFileSync(windowFile, "utf8"));
// The export of a year (kesto-bench export), one run of each form.
const exportRun = exportFile
  ? JSON.parse(readFileSync(exportFile, "utf8"))
  : { results: [] };

const ms = (v) => (v === undefined || v === null ? "-" : v.toFixed(3));
const rows = [];
for (const r of backend.results) {
  if (r.missing) continue;
  if (r.median_ms === undefined) {
    rows.push([r.case, ms(r.ms), "-", "-", "-", "-", "-", "-"]);
    continue;
  }
  rows.push([
    r.case,
    ms(r.median_ms),
    ms(r.p95_ms),
    r.bare ? ms(r.bare.median_ms) : "-",
    r.bare ? ms(r.bare.p95_ms) : "-",
    r.ratio !== undefined ? r.ratio.toFixed(2) : "-",
    r.target ?? "-",
    r.result ?? "-",
  ]);
}

const verdict = (value, bound) => (value < bound ? "PASS" : "MISS");
const windowRows = [
  {
    case: "window: cold start, process to point of sale",
    median_ms: windowRun.cold_start_ms.median,
    p95_ms: windowRun.cold_start_ms.p95,
    target_ms: 1000,
  },
  {
    case: "window: of which in the page",
    median_ms: windowRun.in_page_ms.median,
    p95_ms: windowRun.in_page_ms.p95,
  },
  {
    case: "window: scan to line in cart",
    median_ms: windowRun.scan_to_cart_ms.median,
    p95_ms: windowRun.scan_to_cart_ms.p95,
    target_ms: 50,
  },
];
// The products view: a search typed (its rows 200 ms after the last key
// plus at most 100), and a next page.
if (windowRun.search_to_rows_ms) {
  windowRows.push(
    {
      case: "window: search typed to rows shown",
      median_ms: windowRun.search_to_rows_ms.median,
      p95_ms: windowRun.search_to_rows_ms.p95,
      target_ms: 300,
    },
    {
      case: "window: of which after the 200 ms pause",
      median_ms: windowRun.search_after_pause_ms.median,
      p95_ms: windowRun.search_after_pause_ms.p95,
      target_ms: 100,
    },
    {
      case: "window: next page to rows shown",
      median_ms: windowRun.next_page_ms.median,
      p95_ms: windowRun.next_page_ms.p95,
      target_ms: 100,
    },
    {
      case: "window: drawing a page of 50 rows",
      median_ms: windowRun.page_draw_ms.median,
      p95_ms: windowRun.page_draw_ms.p95,
      target_ms: 50,
    },
  );
}
// The cold start against a bare WebKitGTK window's, and "Reportes" on the
// large shop's last day and on a day of 5 000 sales.
if (windowRun.bare_window_start_ms) {
  windowRows.push({
    case: "window: bare WebKitGTK window, first frame",
    median_ms: windowRun.bare_window_start_ms.median,
    p95_ms: windowRun.bare_window_start_ms.p95,
  });
}
for (const [key, name] of [
  ["reports_large_last_day", "large shop's last day"],
  ["reports_busy_day", "a day of 5 000 sales"],
]) {
  const r = windowRun[key];
  if (!r) continue;
  windowRows.push(
    {
      case: `window: Reportes table, ${name}`,
      median_ms: r.shown_ms,
      p95_ms: r.shown_ms,
      target_ms: 300,
    },
    {
      case: "window:   longest frame meanwhile",
      median_ms: r.longest_frame_ms,
      p95_ms: r.longest_frame_ms,
      target_ms: 100,
    },
  );
}
for (const r of windowRows) {
  r.target = r.target_ms ? `< ${r.target_ms} ms` : "-";
  r.result = r.target_ms ? verdict(r.median_ms, r.target_ms) : "-";
  rows.push([
    r.case,
    ms(r.median_ms),
    ms(r.p95_ms),
    "-",
    "-",
    "-",
    r.target,
    r.result,
  ]);
}
if (windowRun.cold_start_ratio !== undefined) {
  const ratio = windowRun.cold_start_ratio;
  rows.push([
    "window: cold start / bare window",
    "-",
    "-",
    "-",
    "-",
    ratio.toFixed(2),
    "<= 1.3x",
    ratio <= 1.3 ? "PASS" : "MISS",
  ]);
}

for (const r of exportRun.results) {
  rows.push([
    r.case,
    ms(r.ms),
    "-",
    "-",
    "-",
    "-",
    r.target ?? "-",
    r.result ?? "-",
  ]);
}

const widths = [46, 10, 10, 10, 10, 7, 14, 6];
const line = (cells) =>
  cells
    .map((c, i) =>
      i === 0 ? String(c).padEnd(widths[i]) : String(c).padStart(widths[i]),
    )
    .join(" ");
console.log("");
console.log(
  `Kesto POS benchmark: ${backend.sales} sales, ${backend.iterations} rounds per case`,
);
console.log(
  line([
    "case",
    "median ms",
    "p95 ms",
    "bare med",
    "bare p95",
    "ratio",
    "target",
    "result",
  ]),
);
for (const r of rows) console.log(line(r));
const mib = (kib) => (kib / 1024).toFixed(1);
const parts = Object.entries(windowRun.peak_rss_kb_by_process ?? {})
  .map(([name, kib]) => `${name} ${mib(kib)}`)
  .join(", ");
console.log(
  `peak memory (RSS): benchmark process ${mib(backend.peak_rss_kib)} MiB; ` +
    `window ${mib(windowRun.peak_rss_kb)} MiB (${parts})`,
);
for (const [key, name] of [
  ["reports_large_last_day", "the large shop's last day"],
  ["reports_busy_day", "a day of 5 000 sales"],
]) {
  const r = windowRun[key];
  if (r)
    console.log(
      `opening "Reportes" on ${name} (${r.sales} sales): window's peak +${r.peak_step_mb.toFixed(1)} MB ` +
        `(target +60 MB) ${r.peak_step_mb <= 60 ? "PASS" : "MISS"}`,
    );
}
const upload = backend.results.find(
  (r) => r.peak_rss_above_start_kib !== undefined,
);
if (upload)
  console.log(
    `peak memory of the server upload run, above its start: ${mib(upload.peak_rss_above_start_kib)} MiB`,
  );

writeFileSync(
  outFile,
  JSON.stringify(
    { backend, window: { ...windowRun, rows: windowRows }, export: exportRun },
    null,
    2,
  ) + "\n",
);
