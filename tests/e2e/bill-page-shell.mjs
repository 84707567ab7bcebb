// The real program on a saved bill's page, for the bill page's end-to-end
// test and its benchmark: a private CUPS scheduler whose raw queue "Counter"
// hands each job to a loopback listener, the stub server on the build's
// origin with Test Traders set up as a shop printing 80 mm receipts to
// "Counter", a stand-in default browser (a desktop entry for https in the
// program's own XDG folders) that records what it is asked to open, and the
// owner signed in.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { accessSync, chmodSync, constants, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { createConnection, createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

import { ShellSession, removeScratch } from "./webdriver.mjs";

const repo = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const stubDir = join(repo, "stub-server");
const webRequire = createRequire(join(repo, "web", "package.json"));
const SERVER_ORIGIN = process.env.VANTREL_SERVER_ORIGIN || "http://127.0.0.1:8787";
const STUB_PORT = new URL(SERVER_ORIGIN).port || "80";
const OWNER = { email: "owner@testtraders.test", password: "stub-password-1" };

export const RECENT_TAX_BILL = "e0000000-0000-4000-8000-000000000042";
export const BILL_URL = `vantrel://app.localhost/shop/b/_/invoices/_/?nativeId=${RECENT_TAX_BILL}`;
// The receipt's barcode of INV-0042: tax series "10" and the number's digits.
export const BILL_BARCODE = "100000000042";
// The actions in their order on the page: PDF, Excel, Duplicate (the chat button sits in a box of its own).
export const DUPLICATE_BUTTON = "[data-testid=bill-actions] > button:nth-of-type(3)";
export const CHAT_BUTTON = "[data-testid=whatsapp-action]";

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

/** A loopback printer: each connection is one job, timed from its first byte to its end. */
export function listener() {
  const jobs = [];
  const waiters = [];
  const server = createServer((socket) => {
    const chunks = [];
    socket.on("data", (chunk) => chunks.push(chunk));
    socket.on("end", () => {
      jobs.push({ bytes: Buffer.concat(chunks), endedAt: performance.now() });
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
    async waitForJobs(count, settleMs = 1500, deadlineMs = 20000) {
      const until = Date.now() + deadlineMs;
      while (jobs.length < count) {
        assert.ok(Date.now() < until, `expected ${count} jobs, got ${jobs.length}`);
        await new Promise((resolve) => {
          waiters.push(resolve);
          setTimeout(resolve, 100);
        });
      }
      if (settleMs > 0) await new Promise((resolve) => setTimeout(resolve, settleMs));
      return jobs.splice(0);
    },
  };
}

async function startCupsd() {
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
    assert.ok(Date.now() < until, "cupsd did not start");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return {
    env,
    addRawQueue: (name, port) =>
      execFileSync(findProgram("lpadmin"), ["-p", name, "-E", "-v", `socket://127.0.0.1:${port}`, "-m", "raw"], {
        env,
        stdio: ["ignore", "ignore", "pipe"],
      }),
    stop() {
      daemon.kill("SIGTERM");
      removeScratch(folder);
    },
  };
}

/** The code-128 barcode in an ESC/POS stream's GS v 0 bands. */
export function rasterBarcode(bytes) {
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
  const zxing = webRequire("@zxing/library");
  const hints = new Map([
    [zxing.DecodeHintType.POSSIBLE_FORMATS, [zxing.BarcodeFormat.CODE_128]],
    [zxing.DecodeHintType.TRY_HARDER, true],
  ]);
  const source = new zxing.RGBLuminanceSource(luminance, width, rows.length);
  return new zxing.MultiFormatReader().decode(new zxing.BinaryBitmap(new zxing.HybridBinarizer(source)), hints).getText();
}

async function postToStub(path, body) {
  const response = await fetch(`${SERVER_ORIGIN}${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body ?? {}),
  });
  assert.equal(response.status, 200, `${path}: ${await response.text()}`);
}

/** Program folders with a stand-in https browser that appends each address it gets to `opened.txt`. */
function standInBrowserHome() {
  const home = mkdtempSync(join(tmpdir(), "vantrel-e2e-"));
  const apps = join(home, "data", "applications");
  mkdirSync(apps, { recursive: true });
  mkdirSync(join(home, "config"), { recursive: true });
  const record = join(home, "opened.txt");
  const script = join(home, "browser.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  chmodSync(script, 0o755);
  writeFileSync(
    join(apps, "vantrel-test-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=${script} %u\nMimeType=x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  writeFileSync(join(home, "config", "mimeapps.list"), "[Default Applications]\nx-scheme-handler/https=vantrel-test-browser.desktop\n");
  return {
    home,
    opened() {
      try {
        return readFileSync(record, "utf8").split("\n").filter(Boolean);
      } catch {
        return [];
      }
    },
  };
}

export const skipReason = !findProgram("cupsd") || !findProgram("lpadmin") ? "cupsd or lpadmin is not installed" : false;

/**
 * Everything up and the owner on the bill INV-0042; `close()` ends it all.
 * `matchPreview` false has the receipt drawn from its layout instead of
 * captured from the preview (the printer setting of that name).
 */
export async function openBillInProgram({ matchPreview = true } = {}) {
  const counter = listener();
  const cups = await startCupsd();
  cups.addRawQueue("Counter", await counter.start());
  execFileSync("npm", ["run", "--silent", "build"], { cwd: stubDir, stdio: "inherit" });
  const stub = spawn(process.execPath, [join(stubDir, "dist/stub-server/src/main.js")], {
    env: { ...process.env, PORT: STUB_PORT, HOST: "127.0.0.1", STATIC_DIR: "" },
    stdio: ["ignore", "pipe", "inherit"],
  });
  await new Promise((resolve, reject) => {
    stub.on("exit", (code) => reject(new Error(`stub server exited with ${code}`)));
    createInterface({ input: stub.stdout }).on("line", (line) => {
      if (line.startsWith("Stub server listening")) resolve();
    });
  });
  await postToStub("/__test/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: { shop_sales: true, shop_inventory: true, staff: true },
    settings: {
      shop: {
        brandName: "Test Traders",
        invoice: { paperSize: "80mm" },
        printers: { receipt: { mode: "direct", connection: "windows_spooler", printerName: "Counter", matchPreview } },
      },
    },
  });
  const browser = standInBrowserHome();
  delete process.env.LPDEST;
  delete process.env.PRINTER;
  const shell = await ShellSession.start({
    binary: process.env.VANTREL_BINARY,
    home: browser.home,
    env: { CUPS_SERVER: cups.env.CUPS_SERVER, CUPS_SERVERROOT: cups.env.CUPS_SERVERROOT },
  });
  await shell.waitFor("return !!document.querySelector('input[name=email]');", 20000);
  await shell.type("input[name=email]", OWNER.email);
  await shell.type("input[name=password]", OWNER.password);
  await shell.click("button[type=submit]");
  await shell.waitForUrl((url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/"), 20000);
  await shell.run("window.location.assign(args[0]);", BILL_URL);
  await shell.waitFor(`return document.querySelector("[data-testid=bill-number]")?.textContent === "INV-0042";`, 30000);
  return {
    shell,
    counter,
    opened: () => browser.opened(),
    async close() {
      await shell.close();
      stub.kill();
      cups.stop();
      counter.server.close();
      removeScratch(browser.home);
    },
  };
}
