// A loopback HTTPS server standing in for the maker's server in the
// end-to-end runs: replies scripted per path, every request recorded as it
// came (request line, raw header lines in their order, body).
//
// The program trusts it through `--server https://127.0.0.1:PORT
// --server-ca CA` (test builds only). Its certificates are made at start with
// the openssl command: a throw-away CA and a certificate for 127.0.0.1 and
// localhost, in a private folder removed by dispose().
//
// Bounded, so a broken test can never leave it behind: request heads and
// bodies are capped, at most 32 connections at once, ten-second socket
// time-outs, and a lifetime after which it stops by itself. The port is
// chosen before it listens, so a test can point the program at a server
// that is not up yet and start it later.
//
//   const server = await HttpsTestServer.create();
//   server.reply("/api/health", { status: 200 });
//   server.reply("/api/v1/sync", { status: 200, body: "{}" });
//   await server.start();          // … program runs with server.url, server.caFile
//   server.requestsTo("/api/v1/sync").map((r) => r.json());
//   await server.stop(); server.dispose();
import { execFileSync } from "node:child_process";
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { freePort } from "./webdriver.mjs";

const OPENSSL_TIMEOUT_MS = 20_000;
const MAX_BODY_BYTES = 16 * 1024 * 1024;
const MAX_HEADER_BYTES = 64 * 1024;
const SOCKET_TIMEOUT_MS = 10_000;
const DEFAULT_LIFETIME_MS = 300_000;

function openssl(args, cwd) {
  execFileSync("openssl", args, {
    cwd,
    stdio: ["ignore", "ignore", "pipe"],
    timeout: OPENSSL_TIMEOUT_MS,
  });
}

// ca.pem (to be trusted), server.pem and server.key, in `dir`. Elliptic-curve
// keys: made in milliseconds.
export function makeTestCertificates(dir) {
  const days = "2";
  const ecKey = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"];
  // prettier-ignore
  openssl([
    "req", "-x509", "-new", ...ecKey,
    "-keyout", "ca.key", "-out", "ca.pem", "-days", days,
    "-subj", "/CN=Kesto test CA",
    "-addext", "basicConstraints=critical,CA:TRUE",
    "-addext", "keyUsage=critical,keyCertSign,cRLSign",
  ], dir);
  // prettier-ignore
  openssl([
    "req", "-new", ...ecKey,
    "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1",
  ], dir);
  writeFileSync(
    join(dir, "server.ext"),
    [
      "basicConstraints=critical,CA:FALSE",
      "keyUsage=critical,digitalSignature",
      "extendedKeyUsage=serverAuth",
      "subjectAltName=IP:127.0.0.1,DNS:localhost",
      "",
    ].join("\n"),
  );
  // prettier-ignore
  openssl([
    "x509", "-req", "-in", "server.csr",
    "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
    "-days", days, "-extfile", "server.ext", "-out", "server.pem",
  ], dir);
  for (const key of ["ca.key", "server.key"]) chmodSync(join(dir, key), 0o600);
  return {
    caFile: join(dir, "ca.pem"),
    certFile: join(dir, "server.pem"),
    keyFile: join(dir, "server.key"),
  };
}

// One recorded request.
class RecordedRequest {
  constructor(method, target, headerLines, body) {
    this.method = method;
    this.target = target; // path and query, as sent
    this.headerLines = headerLines; // "Name: value", in the order sent
    this.body = body; // a Buffer
  }

  get path() {
    return this.target.split("?")[0];
  }

  get query() {
    return new URL(this.target, "https://127.0.0.1").searchParams;
  }

  // The value of the first header of that name (case-insensitive), or null.
  header(name) {
    const wanted = name.toLowerCase();
    for (const line of this.headerLines) {
      const colon = line.indexOf(":");
      if (line.slice(0, colon).toLowerCase() === wanted) return line.slice(colon + 1).trim();
    }
    return null;
  }

  // Where a header of that name is among the lines (-1 when absent).
  headerIndex(name) {
    const wanted = name.toLowerCase();
    return this.headerLines.findIndex((l) => l.slice(0, l.indexOf(":")).toLowerCase() === wanted);
  }

  text() {
    return this.body.toString("utf8");
  }

  json() {
    return JSON.parse(this.text());
  }
}

// A scripted reply: { status = 200, body = "", contentType = "application/json",
// headers = {}, delayMs = 0, drop = false }, or a function of the recorded
// request that gives one. `body` is a text or a Buffer; `drop` closes the
// connection without an answer; `delayMs` holds the answer back.
export class HttpsTestServer {
  static async create({ lifetimeMs = DEFAULT_LIFETIME_MS } = {}) {
    const dir = mkdtempSync(join(tmpdir(), "kesto-test-server-"));
    chmodSync(dir, 0o700);
    try {
      const certificates = makeTestCertificates(dir);
      const port = await freePort();
      return new HttpsTestServer(dir, certificates, port, lifetimeMs);
    } catch (error) {
      rmSync(dir, { recursive: true, force: true });
      throw error;
    }
  }

  constructor(dir, certificates, port, lifetimeMs) {
    this.dir = dir;
    this.certificates = certificates;
    this.port = port;
    this.lifetimeMs = lifetimeMs;
    this.requests = [];
    this.scripts = new Map();
    this.server = null;
    this.sockets = new Set();
    this.timers = new Set();
    this.lifetime = null;
  }

  get url() {
    return `https://127.0.0.1:${this.port}`;
  }

  get caFile() {
    return this.certificates.caFile;
  }

  // The program's options that point a test build at this server.
  programArgs() {
    return ["--server", this.url, "--server-ca", this.caFile];
  }

  // The replies for a path, used in turn; the last one then answers every
  // further request. A path without a script answers 404. May be changed
  // while the server runs.
  script(path, replies) {
    if (replies.length === 0) throw new Error("a script needs at least one reply");
    this.scripts.set(path, { replies: [...replies], next: 0 });
  }

  reply(path, reply) {
    this.script(path, [reply]);
  }

  requestsTo(path, method) {
    return this.requests.filter((r) => r.path === path && (!method || r.method === method));
  }

  nextReply(path) {
    const script = this.scripts.get(path);
    if (!script)
      return { status: 404, body: '{"error":{"code":"not_found","message":"no script"}}' };
    const reply = script.replies[Math.min(script.next, script.replies.length - 1)];
    script.next += 1;
    return reply;
  }

  start() {
    if (this.server) return Promise.resolve();
    const server = createServer(
      {
        key: readFileSync(this.certificates.keyFile),
        cert: readFileSync(this.certificates.certFile),
        maxHeaderSize: MAX_HEADER_BYTES,
        requestTimeout: SOCKET_TIMEOUT_MS,
        headersTimeout: SOCKET_TIMEOUT_MS,
      },
      (req, res) => this.handle(req, res),
    );
    server.maxConnections = 32;
    server.on("connection", (socket) => {
      this.sockets.add(socket);
      socket.setTimeout(SOCKET_TIMEOUT_MS, () => socket.destroy());
      socket.on("close", () => this.sockets.delete(socket));
    });
    // A client that refuses the certificate, or breaks the handshake, is
    // part of some tests; it must not end the server.
    server.on("tlsClientError", () => undefined);
    this.server = server;
    return new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen({ port: this.port, host: "127.0.0.1", exclusive: true }, () => {
        server.off("error", reject);
        this.lifetime = setTimeout(() => void this.stop(), this.lifetimeMs);
        this.lifetime.unref();
        resolve();
      });
    });
  }

  handle(req, res) {
    const chunks = [];
    let size = 0;
    let tooBig = false;
    req.on("data", (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        tooBig = true;
        req.socket.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on("end", () => {
      if (tooBig) return;
      const lines = [];
      for (let i = 0; i < req.rawHeaders.length; i += 2) {
        lines.push(`${req.rawHeaders[i]}: ${req.rawHeaders[i + 1]}`);
      }
      const request = new RecordedRequest(req.method, req.url, lines, Buffer.concat(chunks));
      this.requests.push(request);
      const reply = this.nextReply(request.path);
      this.answer(typeof reply === "function" ? reply(request) : reply, res);
    });
  }

  answer(reply, res) {
    const send = () => {
      if (reply.drop) {
        res.socket?.destroy();
        return;
      }
      const body = Buffer.isBuffer(reply.body) ? reply.body : Buffer.from(reply.body ?? "", "utf8");
      res.writeHead(reply.status ?? 200, {
        "Content-Type": reply.contentType ?? "application/json",
        "Content-Length": body.length,
        Connection: "close",
        ...(reply.headers ?? {}),
      });
      res.end(body);
    };
    if (!reply.delayMs) {
      send();
      return;
    }
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      send();
    }, reply.delayMs);
    this.timers.add(timer);
  }

  // Stops listening and cuts every open connection; resolves once closed.
  stop() {
    const server = this.server;
    if (!server) return Promise.resolve();
    this.server = null;
    clearTimeout(this.lifetime);
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    for (const socket of this.sockets) socket.destroy();
    return new Promise((resolve) => server.close(() => resolve()));
  }

  // Removes the certificates' folder; stop() first.
  dispose() {
    rmSync(this.dir, { recursive: true, force: true });
  }
}
