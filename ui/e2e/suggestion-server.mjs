// A loopback HTTPS server standing in for the maker's server in the
// suggestion and restore runs: a test CA and a certificate for 127.0.0.1 made
// with openssl when it starts, replies scripted per path, every request
// recorded with its headers. The program is pointed at it with --server and
// --server-ca (test builds only). It serves PNG pictures it draws itself,
// so the program's picture code has real bytes to decode.
import { createServer } from "node:https";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { deflateSync } from "node:zlib";

function openssl(args, cwd) {
  execFileSync("openssl", args, { cwd, stdio: ["ignore", "ignore", "pipe"] });
}

// A CA nobody else trusts and a server certificate it signed for
// 127.0.0.1 and localhost, valid for a day.
function makeCertificates(dir) {
  const ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
  openssl(
    [
      "req",
      "-x509",
      ...ec,
      "-keyout",
      "ca.key",
      "-out",
      "ca.pem",
      "-days",
      "1",
      "-subj",
      "/CN=Kesto e2e CA",
      "-addext",
      "basicConstraints=critical,CA:TRUE",
      "-addext",
      "keyUsage=critical,keyCertSign,cRLSign",
    ],
    dir,
  );
  openssl(
    ["req", ...ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"],
    dir,
  );
  writeFileSync(
    join(dir, "server.ext"),
    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n" +
      "subjectAltName=IP:127.0.0.1,DNS:localhost\n",
  );
  openssl(
    [
      "x509",
      "-req",
      "-in",
      "server.csr",
      "-CA",
      "ca.pem",
      "-CAkey",
      "ca.key",
      "-CAcreateserial",
      "-out",
      "server.pem",
      "-days",
      "1",
      "-extfile",
      "server.ext",
    ],
    dir,
  );
  return {
    caFile: join(dir, "ca.pem"),
    key: readFileSync(join(dir, "server.key")),
    cert: readFileSync(join(dir, "server.pem")),
  };
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// A PNG of `size` x `size` pixels: a band of `top` over `bottom` (RGB).
export function pngPicture(size, top, bottom) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bits per channel
  header[9] = 2; // truecolour
  const rows = [];
  for (let y = 0; y < size; y++) {
    const [r, g, b] = y < size / 2 ? top : bottom;
    const row = Buffer.alloc(1 + size * 3);
    for (let x = 0; x < size; x++) row.set([r, g, b], 1 + x * 3);
    rows.push(row);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

export class SuggestionServer {
  constructor() {
    this.dir = mkdtempSync(join(tmpdir(), "kesto-e2e-server-"));
    this.routes = new Map();
    this.requests = [];
  }

  // `reply` is { status, type, body } or a function of the request giving one.
  route(path, reply) {
    this.routes.set(path, reply);
    return this;
  }

  requestsTo(path) {
    return this.requests.filter((r) => r.path === path);
  }

  async start() {
    const { caFile, key, cert } = makeCertificates(this.dir);
    this.caFile = caFile;
    this.server = createServer({ key, cert }, (req, res) => {
      const url = new URL(req.url, "https://127.0.0.1");
      const record = {
        method: req.method,
        path: url.pathname,
        query: url.searchParams,
        headers: req.headers,
      };
      this.requests.push(record);
      req.resume();
      const route = this.routes.get(url.pathname);
      const reply = typeof route === "function" ? route(record) : route;
      if (!reply) {
        res.writeHead(404, { "Content-Type": "application/json" });
        res.end('{"error":{"code":"not_found","message":"no existe"}}');
        return;
      }
      const body = typeof reply.body === "string" ? Buffer.from(reply.body) : reply.body;
      res.writeHead(reply.status ?? 200, {
        "Content-Type": reply.type ?? "application/json",
        "Content-Length": body.length,
      });
      res.end(body);
    });
    await new Promise((resolve) => this.server.listen(0, "127.0.0.1", resolve));
    this.base = `https://127.0.0.1:${this.server.address().port}`;
    return this;
  }

  // The program's options that point a test build at this server.
  programArgs() {
    return ["--server", this.base, "--server-ca", this.caFile];
  }

  async stop() {
    await new Promise((resolve) => {
      this.server?.close(() => resolve());
      this.server?.closeAllConnections?.();
    });
    rmSync(this.dir, { recursive: true, force: true });
  }
}
