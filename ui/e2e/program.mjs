// What every end-to-end file needs around the real program: one Xvfb and one
// WebKitWebDriver for the file, a fresh data folder per test, the program
// started on it (with --automation, the only way it lets itself be driven),
// and the data folder read back through kesto-call, a separate process.
import { after, before } from "node:test";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { Session, removeDir, startDriver, startXvfb, tempDataDir } from "./webdriver.mjs";

export const BIN = process.env.KESTO_POS_BIN;
export const CALL = process.env.KESTO_CALL_BIN;
const SHOTS = process.env.KESTO_E2E_SHOTS; // a folder to keep screenshots in, for a person to look at
if (!BIN) throw new Error("KESTO_POS_BIN must name the kesto-pos program");

// The test build carries AddressSanitizer; GTK and WebKit keep caches alive
// until exit, which its leak report would count.
const PROGRAM_ENV = { ASAN_OPTIONS: "detect_leaks=0" };

// Registers the file's set-up and clean-up; returns the helpers its tests use.
export function useProgram() {
  let xvfb;
  let driver;
  const folders = [];

  before(async () => {
    xvfb = await startXvfb();
    driver = await startDriver({
      ...process.env,
      ...PROGRAM_ENV,
      DISPLAY: xvfb.display,
      TZ: process.env.TZ ?? "America/Mexico_City",
      NO_AT_BRIDGE: "1",
    });
  });

  after(() => {
    driver?.stop();
    xvfb?.stop();
    for (const dir of folders) removeDir(dir);
  });

  function freshFolder() {
    const dir = tempDataDir();
    folders.push(dir);
    return dir;
  }

  // `extraArgs`: more options for the program (a test server, for one).
  function open(dataDir, extraArgs = []) {
    return Session.start(driver.base, BIN, ["--automation", "--data", dataDir, ...extraArgs]);
  }

  // Runs `body` with the program on `dataDir`, and always ends the program
  // (the session closes its window), so a restart on the same folder never
  // overlaps the previous run.
  async function withProgram(dataDir, body, extraArgs = []) {
    const session = await open(dataDir, extraArgs);
    try {
      await body(session);
    } catch (error) {
      await session.close().catch(() => undefined);
      throw error;
    }
    await session.close();
  }

  return { freshFolder, open, withProgram };
}

// The data folder's answer to one command, read by a separate process.
export function call(dir, command, args = {}) {
  if (!CALL) throw new Error("KESTO_CALL_BIN must name the kesto-call program");
  const out = execFileSync(CALL, ["--data", dir, command, JSON.stringify(args)], {
    env: { ...process.env, ...PROGRAM_ENV },
  });
  return JSON.parse(out.toString());
}

// WebKit takes a screenshot once the page has drawn its next frame, and a
// page where nothing moves (no caret, no clock) never draws one: the request
// would hang. A dot in the corner, one pixel and nearly transparent, changes
// until the picture is taken.
export async function shot(session, name) {
  if (!SHOTS) return;
  await session.execute(
    "const dot = document.createElement('div'); dot.id = '__kesto-shot';" +
      "dot.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';" +
      "document.body.appendChild(dot); let n = 0;" +
      "window.__kestoShot = setInterval(() => { n ^= 1; dot.style.background = n ? 'rgba(0,0,0,0.01)' : 'rgba(0,0,0,0.02)'; }, 30);",
  );
  try {
    await session.screenshot(join(SHOTS, `${name}.png`));
  } finally {
    await session.execute(
      "clearInterval(window.__kestoShot); document.getElementById('__kesto-shot')?.remove();",
    );
  }
}

// Without an open register the opening dialog shows by itself; a test that
// is about something else has the cashier put it off.
export async function dismissOpenCash(s) {
  await s.waitForSelector("[data-testid=open-cash-dialog]");
  await s.click(await s.find("[data-testid=open-cash-dialog] button[type=button]"));
  await s.waitFor(
    "the opening dialog to close",
    async () =>
      !(await s.execute("return !!document.querySelector('[data-testid=open-cash-dialog]');")),
  );
}
