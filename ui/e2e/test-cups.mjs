// The CUPS scheduler of a test's own (kesto-test-cups: a private cupsd on a
// socket in its own folder, raw queues whose jobs are written to files), and
// the jobs it has captured.
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { WAIT_MS, sleep } from "./webdriver.mjs";

const CUPS_BIN = process.env.KESTO_TEST_CUPS_BIN;

// Starts the scheduler with `args`; answers what it prints once it is up
// (its socket and capture folders) and a stop that waits for it to be gone.
// Its standard input is its lifeline: closed (or this process gone), it stops
// the scheduler and removes its folder.
export function startTestCups(args) {
  if (!CUPS_BIN) throw new Error("KESTO_TEST_CUPS_BIN must name the kesto-test-cups program");
  const child = spawn(CUPS_BIN, args, { stdio: ["pipe", "pipe", "inherit"] });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("kesto-test-cups did not start")), WAIT_MS);
    child.on("error", reject);
    createInterface({ input: child.stdout }).once("line", (line) => {
      clearTimeout(timer);
      resolve({
        ...JSON.parse(line),
        stop: () => {
          child.stdin.end();
          return exited;
        },
      });
    });
  });
}

// The jobs captured in `dir` so far, in job order.
export function capturedJobs(dir) {
  return readdirSync(dir)
    .filter((f) => /^job-\d+$/.test(f))
    .sort((a, b) => Number(a.slice(4)) - Number(b.slice(4)))
    .map((f) => readFileSync(join(dir, f)));
}

// Waits until `dir` holds at least `count` jobs; answers them all.
export async function waitForJobs(dir, count) {
  const deadline = Date.now() + WAIT_MS;
  while (capturedJobs(dir).length < count) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${count} printed jobs`);
    await sleep(50);
  }
  return capturedJobs(dir);
}

// Expected tickets, written out byte by byte: texts (in code page 850, one
// byte a character) and ESC/POS commands as arrays of bytes.
export const pad = (n) => " ".repeat(n);
export const SEP_32 = "-".repeat(32) + "\n";
// ESC @, ESC t 2 (code page 850)
export const TICKET_START = [0x1b, 0x40, 0x1b, 0x74, 0x02];
// Style reset, feed four lines, cut.
export const TICKET_END = [
  0x1b, 0x45, 0x00, 0x1d, 0x21, 0x00, 0x1b, 0x61, 0x00, 0x1b, 0x64, 0x04, 0x1d, 0x56, 0x42, 0x00,
];

export function ticketBytes(parts) {
  return Buffer.concat(
    parts.map((p) => (typeof p === "string" ? Buffer.from(p, "latin1") : Buffer.from(p))),
  );
}
