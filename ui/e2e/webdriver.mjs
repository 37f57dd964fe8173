// A small W3C WebDriver client over fetch, and the services an end-to-end
// run needs: its own X server, its own WebKitWebDriver on a free port.
// Everything started here is stopped by its own process id.
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const WAIT_MS = 20_000;
// How long a screenshot may take before it is given up, and how long before
// the page is made to paint for it.
export const SCREENSHOT_MS = 5_000;
const SCREENSHOT_NUDGE_MS = 500;

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Every group started here, so that they are stopped even when the run is
// interrupted (a test runner's time-out sends SIGTERM).
const running = new Set();

function stopAll() {
  for (const child of running) stopGroup(child);
}

process.on("exit", stopAll);
for (const signal of ["SIGTERM", "SIGINT"]) {
  process.on(signal, () => {
    stopAll();
    process.exit(1);
  });
}

function track(child) {
  running.add(child);
  child.on("exit", () => running.delete(child));
  return child;
}

function stopGroup(child) {
  if (!child || child.exitCode !== null) return;
  try {
    process.kill(-child.pid, "SIGTERM");
  } catch {
    /* already gone */
  }
}

// Xvfb picks a free display itself and writes its number to fd 3.
export function startXvfb() {
  return new Promise((resolve, reject) => {
    const child = track(
      spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x900x24", "-nolisten", "tcp"], {
        stdio: ["ignore", "ignore", "pipe", "pipe"],
        detached: true,
      }),
    );
    let text = "";
    const timer = setTimeout(() => {
      stopGroup(child);
      reject(new Error("Xvfb did not start"));
    }, WAIT_MS);
    child.stdio[3].on("data", (chunk) => {
      text += chunk.toString();
      if (text.includes("\n")) {
        clearTimeout(timer);
        resolve({ display: `:${text.trim()}`, stop: () => stopGroup(child) });
      }
    });
    child.on("error", (e) => {
      clearTimeout(timer);
      reject(e);
    });
  });
}

export async function startDriver(env) {
  const port = await freePort();
  const child = track(
    spawn("dbus-run-session", ["--", "WebKitWebDriver", `--port=${port}`], {
      env,
      // The program's output (its page's console under test) joins our error stream.
      stdio: ["ignore", process.stderr, "inherit"],
      detached: true,
    }),
  );
  const base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    try {
      const res = await fetch(`${base}/status`);
      if (res.ok) break;
    } catch {
      /* not listening yet */
    }
    if (Date.now() > deadline || child.exitCode !== null) {
      stopGroup(child);
      throw new Error("WebKitWebDriver did not start");
    }
    await sleep(100);
  }
  return { base, pid: child.pid, stop: () => stopGroup(child) };
}

export function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

export function tempDataDir() {
  return mkdtempSync(join(tmpdir(), "kesto-e2e-"));
}

export function removeDir(dir) {
  rmSync(dir, { recursive: true, force: true });
}

// `timeoutMs`: give up on an answer after that long (the fetch is aborted
// and the promise rejects with a TimeoutError); none by default.
async function request(method, url, body, { timeoutMs } = {}) {
  const res = await fetch(url, {
    method,
    headers: body === undefined ? {} : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: timeoutMs === undefined ? undefined : AbortSignal.timeout(timeoutMs),
  });
  const json = await res.json().catch(() => ({}));
  if (!res.ok) {
    const v = json.value ?? {};
    throw new Error(`${method} ${url}: ${v.error ?? res.status} ${v.message ?? ""}`);
  }
  return json.value;
}

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

export class Session {
  static async start(driverBase, binary, args) {
    const value = await request("POST", `${driverBase}/session`, {
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary, args } },
      },
    });
    return new Session(`${driverBase}/session/${value.sessionId}`);
  }

  constructor(url) {
    this.url = url;
  }

  close() {
    return request("DELETE", this.url);
  }

  execute(script, args = []) {
    return request("POST", `${this.url}/execute/sync`, { script, args });
  }

  async find(css) {
    const v = await request("POST", `${this.url}/element`, { using: "css selector", value: css });
    return v[ELEMENT];
  }

  click(id) {
    return request("POST", `${this.url}/element/${id}/click`, {});
  }

  clear(id) {
    return request("POST", `${this.url}/element/${id}/clear`, {});
  }

  type(id, text) {
    return request("POST", `${this.url}/element/${id}/value`, { text });
  }

  async text(css) {
    return this.execute(
      "const e = document.querySelector(arguments[0]); return e ? e.textContent : null;",
      [css],
    );
  }

  // Presses Ctrl with one key, as a person would.
  ctrl(key) {
    return request("POST", `${this.url}/actions`, {
      actions: [
        {
          type: "key",
          id: "keyboard",
          actions: [
            { type: "keyDown", value: "\uE009" },
            { type: "keyDown", value: key },
            { type: "keyUp", value: key },
            { type: "keyUp", value: "\uE009" },
          ],
        },
      ],
    });
  }

  // Asks for a window of this size; the program may keep it larger (its
  // smallest size). Answers the size it got.
  windowRect(width, height) {
    return request("POST", `${this.url}/window/rect`, { width, height });
  }

  // Polls until `probe` gives a truthy value; bounded, so a broken screen
  // fails the test instead of hanging it.
  async waitFor(what, probe) {
    const deadline = Date.now() + WAIT_MS;
    let last;
    for (;;) {
      try {
        last = await probe();
        if (last) return last;
      } catch (e) {
        last = e;
      }
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last: ${last})`);
      await sleep(100);
    }
  }

  waitForSelector(css) {
    return this.waitFor(css, () =>
      this.execute("return !!document.querySelector(arguments[0]);", [css]),
    );
  }

  // WebKit answers a screenshot at the page's next paint, and a page with
  // nothing to redraw (a lock screen at rest, a form after a refused submit)
  // may not paint for minutes. So a screenshot that has not come after a
  // moment gets a paint by a change no eye sees, and one that still has not
  // come within `timeoutMs` is given up: it answers false, and the test goes
  // on without that picture. Screenshots are for a person to look at; no test
  // depends on them.
  async screenshot(file, { timeoutMs = SCREENSHOT_MS } = {}) {
    let done = false;
    const nudge = setTimeout(() => {
      if (done) return;
      this.execute(
        "document.documentElement.style.opacity = document.documentElement.style.opacity ? '' : '0.999';",
      ).catch(() => undefined);
    }, SCREENSHOT_NUDGE_MS);
    try {
      const data = await request("GET", `${this.url}/screenshot`, undefined, { timeoutMs });
      writeFileSync(file, Buffer.from(data, "base64"));
      return true;
    } catch (error) {
      if (error?.name !== "TimeoutError") throw error;
      return false;
    } finally {
      done = true;
      clearTimeout(nudge);
      // Whatever the nudge changed is put back.
      await this.execute("document.documentElement.style.removeProperty('opacity');").catch(
        () => undefined,
      );
    }
  }
}
