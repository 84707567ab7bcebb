// Printers for tests of the real program: loopback listeners that keep each
// job's bytes whole, the barcode of a raster receipt read back, and a private
// CUPS scheduler in a folder of its own with raw queues that deliver to those
// listeners; and the real program started on such a scheduler, the owner signed in.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { accessSync, constants, chmodSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { createConnection, createServer } from "node:net";
import { dirname, join } from "node:path";
import { pathToFileURL } from "node:url";

import { webRequire } from "./page-probe.mjs";
import { signInAsOwner } from "./stub-process.mjs";
import { removeScratch, startProgram } from "./webdriver.mjs";

const ARRIVAL_MS = 20000;

// ---------------------------------------------------------------------------
// Loopback printers: each connection is one job; its bytes are kept whole.

/** A loopback printer; `timed` keeps each job as `{ bytes, endedAt }`, the time its connection ended. */
export function listener({ timed = false } = {}) {
  const jobs = [];
  const waiters = [];
  const server = createServer((socket) => {
    const chunks = [];
    socket.on("data", (chunk) => chunks.push(chunk));
    socket.on("end", () => {
      const bytes = Buffer.concat(chunks);
      jobs.push(timed ? { bytes, endedAt: performance.now() } : bytes);
      for (const wake of waiters.splice(0)) wake();
    });
  });
  return {
    server,
    jobs,
    async start() {
      await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
      return server.address().port;
    },
    /** Waits until `count` jobs in all have arrived, then a little longer to catch any extra. */
    async waitForJobs(count, settleMs = 1500, deadlineMs = ARRIVAL_MS) {
      const until = Date.now() + deadlineMs;
      while (jobs.length < count) {
        assert.ok(Date.now() < until, `expected ${count} jobs, got ${jobs.length}`);
        await new Promise((resolve) => {
          waiters.push(resolve);
          setTimeout(resolve, 250);
        });
      }
      if (settleMs > 0) await new Promise((resolve) => setTimeout(resolve, settleMs));
      return jobs.splice(0);
    },
  };
}

// ---------------------------------------------------------------------------
// A print scheduler that answers the first IPP request on each of its first
// `connections` connections, as one holding the single queue `queue` (also its
// default) would, and from then on answers nothing: not on those connections,
// and not at all on any later one.

function ippAttribute(tag, name, value) {
  const nameBytes = Buffer.from(name);
  const head = Buffer.alloc(3);
  head.writeUInt8(tag, 0);
  head.writeUInt16BE(nameBytes.length, 1);
  const length = Buffer.alloc(2);
  length.writeUInt16BE(value.length, 0);
  return Buffer.concat([head, nameBytes, length, value]);
}

function ippAnswer(request, queue) {
  const operation = request.length >= 8 ? request.readUInt16BE(2) : 0;
  const head = Buffer.alloc(8);
  head.writeUInt16BE(0x0200, 0); // IPP 2.0, status successful-ok
  head.writeUInt32BE(request.length >= 8 ? request.readUInt32BE(4) : 1, 4);
  const parts = [
    head,
    Buffer.from([0x01]),
    ippAttribute(0x47, "attributes-charset", Buffer.from("utf-8")),
    ippAttribute(0x48, "attributes-natural-language", Buffer.from("en")),
  ];
  // Get-Printer-Attributes, CUPS-Get-Default, CUPS-Get-Printers: the queue.
  if ([0x000b, 0x4001, 0x4002].includes(operation)) {
    parts.push(Buffer.from([0x04]), ippAttribute(0x42, "printer-name", Buffer.from(queue)));
  }
  // Print-Job, Create-Job: a job.
  if ([0x0002, 0x0005].includes(operation)) {
    const id = Buffer.alloc(4);
    id.writeUInt32BE(7, 0);
    parts.push(Buffer.from([0x02]), ippAttribute(0x21, "job-id", id));
  }
  parts.push(Buffer.from([0x03]));
  return Buffer.concat(parts);
}

export function stallingScheduler({ queue = "q1", connections = 1 } = {}) {
  const answerable = new WeakSet();
  let accepted = 0;
  let limit = connections;
  const server = createHttpServer((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      if (!answerable.has(request.socket)) return; // never answered
      answerable.delete(request.socket);
      response.writeHead(200, { "Content-Type": "application/ipp" });
      response.end(ippAnswer(Buffer.concat(chunks), queue));
    });
  });
  server.on("connection", (socket) => {
    accepted += 1;
    if (accepted <= limit) answerable.add(socket);
  });
  return {
    async start() {
      await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
      return `127.0.0.1:${server.address().port}`;
    },
    /** The next `count` connections are answered (once each), whatever came before. */
    answerNext(count) {
      limit = accepted + count;
    },
    stop() {
      server.closeAllConnections();
      server.close();
    },
  };
}

// ---------------------------------------------------------------------------
// What a receipt printer received, read back

/** The one-bit picture of an ESC/POS stream's GS v 0 bands. */
export function decodeRaster(bytes) {
  let width = 0;
  const rows = [];
  for (let at = 0; at + 8 <= bytes.length; ) {
    if (bytes[at] === 0x1d && bytes[at + 1] === 0x76 && bytes[at + 2] === 0x30) {
      const widthBytes = bytes[at + 4] | (bytes[at + 5] << 8);
      const height = bytes[at + 6] | (bytes[at + 7] << 8);
      width = widthBytes * 8;
      const data = bytes.subarray(at + 8, at + 8 + widthBytes * height);
      for (let row = 0; row < height; row += 1) rows.push(data.subarray(row * widthBytes, (row + 1) * widthBytes));
      at += 8 + widthBytes * height;
    } else at += 1;
  }
  const luminance = new Uint8ClampedArray(width * rows.length);
  rows.forEach((row, y) => {
    for (let x = 0; x < width; x += 1) luminance[y * width + x] = row[x >> 3] & (0x80 >> (x & 7)) ? 0 : 255;
  });
  return { width, height: rows.length, luminance };
}

/** The code-128 barcode in a picture from `decodeRaster`. */
export function readBarcode({ width, height, luminance }) {
  const zxing = webRequire("@zxing/library");
  const hints = new Map([
    [zxing.DecodeHintType.POSSIBLE_FORMATS, [zxing.BarcodeFormat.CODE_128]],
    [zxing.DecodeHintType.TRY_HARDER, true],
  ]);
  const source = new zxing.RGBLuminanceSource(luminance, width, height);
  return new zxing.MultiFormatReader().decode(new zxing.BinaryBitmap(new zxing.HybridBinarizer(source)), hints).getText();
}

/** The QR code in a picture from `decodeRaster` or `readPdfPage`. */
export function readQr({ width, height, luminance }) {
  const zxing = webRequire("@zxing/library");
  const hints = new Map([
    [zxing.DecodeHintType.POSSIBLE_FORMATS, [zxing.BarcodeFormat.QR_CODE]],
    [zxing.DecodeHintType.TRY_HARDER, true],
  ]);
  const source = new zxing.RGBLuminanceSource(luminance, width, height);
  return new zxing.MultiFormatReader().decode(new zxing.BinaryBitmap(new zxing.HybridBinarizer(source)), hints).getText();
}

/**
 * A bill's PDF as a reader meets it: its title, the text layer of its first
 * page and the first picture drawn on it, grey by pixel.
 */
export async function readPdfPage(bytes) {
  const pdfjs = await import(pathToFileURL(webRequire.resolve("pdfjs-dist/legacy/build/pdf.mjs")).href);
  const standardFontDataUrl = `${join(dirname(webRequire.resolve("pdfjs-dist/package.json")), "standard_fonts")}/`;
  const pdf = await pdfjs.getDocument({ data: new Uint8Array(bytes), isEvalSupported: false, standardFontDataUrl }).promise;
  try {
    const { info } = await pdf.getMetadata();
    const page = await pdf.getPage(1);
    const text = (await page.getTextContent()).items.map((item) => item.str).join(" ");
    const operators = await page.getOperatorList();
    const at = operators.fnArray.indexOf(pdfjs.OPS.paintImageXObject);
    const image = at < 0 ? null : await new Promise((resolve) => page.objs.get(operators.argsArray[at][0], resolve));
    let picture = null;
    if (image) {
      // Grey, RGB or RGBA samples, one byte each.
      const channels = image.data.length / (image.width * image.height);
      const luminance = new Uint8ClampedArray(image.width * image.height);
      for (let pixel = 0; pixel < luminance.length; pixel += 1) {
        const at3 = pixel * channels;
        luminance[pixel] = channels >= 3 ? (image.data[at3] + 2 * image.data[at3 + 1] + image.data[at3 + 2]) / 4 : image.data[at3];
      }
      picture = { width: image.width, height: image.height, luminance };
    }
    return { title: info.Title, pages: pdf.numPages, text, picture };
  } finally {
    await pdf.destroy();
  }
}

// ---------------------------------------------------------------------------
// A private CUPS scheduler in a folder of its own, reached through CUPS_SERVER.

export function findProgram(name) {
  for (const folder of [...(process.env.PATH ?? "").split(":"), "/usr/sbin", "/sbin", "/usr/bin"]) {
    try {
      accessSync(join(folder, name), constants.X_OK);
      return join(folder, name);
    } catch {
      /* next */
    }
  }
  return null;
}

/** Why a test printing through a private scheduler cannot run on this machine; false when it can. */
export const schedulerMissing = !findProgram("cupsd") || !findProgram("lpadmin") ? "cupsd or lpadmin is not installed" : false;

export async function startCupsd() {
  const folder = mkdtempSync("/tmp/vantrel-cupsd-");
  chmodSync(folder, 0o755);
  for (const sub of ["spool", "spool/tmp", "cache", "state", "log"]) mkdirSync(join(folder, sub), { recursive: true });
  const socket = join(folder, "cups.sock");
  writeFileSync(
    join(folder, "cupsd.conf"),
    `Listen ${socket}\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultShared No\n` +
      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n",
  );
  let files =
    `ServerRoot ${folder}\nRequestRoot ${folder}/spool\nCacheDir ${folder}/cache\nStateDir ${folder}/state\n` +
    `TempDir ${folder}/spool/tmp\nAccessLog ${folder}/log/access_log\nErrorLog ${folder}/log/error_log\n` +
    `PageLog ${folder}/log/page_log\nPrintcap ${folder}/printcap\n`;
  if (process.getuid() !== 0) {
    const user = execFileSync("id", ["-un"]).toString().trim();
    const group = execFileSync("id", ["-gn"]).toString().trim();
    files += `User ${user}\nGroup ${group}\nSystemGroup ${group}\n`;
  }
  writeFileSync(join(folder, "cups-files.conf"), files);
  const env = { ...process.env, CUPS_SERVER: socket, CUPS_SERVERROOT: folder, HOME: folder };
  delete env.LPDEST;
  delete env.PRINTER;
  const daemon = spawn(findProgram("cupsd"), ["-f", "-c", join(folder, "cupsd.conf"), "-s", join(folder, "cups-files.conf")], {
    env,
    stdio: "ignore",
  });
  const until = Date.now() + 20000;
  for (;;) {
    const up = await new Promise((resolve) => {
      const probe = createConnection(socket, () => {
        probe.end();
        resolve(true);
      });
      probe.on("error", () => resolve(false));
    });
    if (up) break;
    assert.ok(Date.now() < until, `cupsd did not start: ${readLog(folder)}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const lpadmin = (...args) => execFileSync(findProgram("lpadmin"), args, { env, stdio: ["ignore", "ignore", "pipe"] });
  return {
    env,
    addRawQueue: (name, port) => lpadmin("-p", name, "-E", "-v", `socket://127.0.0.1:${port}`, "-m", "raw"),
    setDefault: (name) => lpadmin("-d", name),
    stop() {
      daemon.kill("SIGTERM");
      removeScratch(folder);
    },
  };
}

/**
 * The real program printing through `cups` (from `startCupsd`), its owner signed in; `home` as for
 * `startProgram`, `env` more variables for the program.
 */
export async function startProgramOn(cups, { home, env = {} } = {}) {
  // The program inherits this process's environment: no printer named there
  // may stand in for the scheduler's default (an empty one counts as named).
  delete process.env.LPDEST;
  delete process.env.PRINTER;
  const shell = await startProgram({
    home,
    env: { CUPS_SERVER: cups.env.CUPS_SERVER, CUPS_SERVERROOT: cups.env.CUPS_SERVERROOT, ...env },
  });
  await signInAsOwner(shell);
  return shell;
}

function readLog(folder) {
  try {
    return readFileSync(join(folder, "log/error_log"), "utf8");
  } catch {
    return "";
  }
}
