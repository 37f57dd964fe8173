// The day's sales read ahead: asked for as soon as "Reportes" is, so that
// the command's work and the answer's reading go on while the view's script
// loads and its panel mounts, instead of after. The panel that mounts next
// takes that read, once; every later read (a reload, the tab chosen again,
// the view opened again) asks anew.
//
// This file is small and loaded with the start-up script (the layout calls
// it); the view's own script is not.
import { getTodaySales, type Sale } from "./reports-api";

// A read ahead that no panel took within this long is left: the view it was
// asked for did not open (another view was asked for meanwhile, or its
// script failed to load), and a panel opened later must show the day as it
// is then, not as it was. The view's script loads in milliseconds; the
// margin is for a machine that is very busy.
const AHEAD_MS = 10_000;

let ahead: { promise: Promise<Sale[]>; asked: number } | null = null;

export function readTodaySalesAhead() {
  const promise = getTodaySales();
  // Its failure is the panel's to show, if a panel takes it; left untaken,
  // it is no one's.
  promise.catch(() => undefined);
  ahead = { promise, asked: performance.now() };
}

// The day's sales for a panel that mounts: the read ahead if one is fresh,
// otherwise a new read.
export function takeTodaySales(): Promise<Sale[]> {
  const read = ahead;
  ahead = null;
  if (read && performance.now() - read.asked <= AHEAD_MS) return read.promise;
  return getTodaySales();
}
