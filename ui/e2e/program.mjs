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

// One time zone for the tests, the program and kesto-call, set before any of
// them starts: "today" is then the same day for all, whatever the hour of
// the run (between midnight UTC and the shop's midnight it was not).
process.env.TZ ??= "America/Mexico_City";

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

// A picture of the window for a person to look at, when asked for. One that
// does not come in time is noted and skipped: the suite never waits on it.
export async function shot(session, name) {
  if (!SHOTS) return;
  if (!(await session.screenshot(join(SHOTS, `${name}.png`)))) {
    console.error(`screenshot ${name} skipped: WebKitWebDriver did not answer in time`);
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
