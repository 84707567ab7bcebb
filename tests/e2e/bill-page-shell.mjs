// The real program on a saved bill's page, for the bill page's end-to-end
// test and its benchmark: a private CUPS scheduler whose raw queue "Counter"
// hands each job to a loopback listener, the stub server on the build's
// origin with Test Traders set up as a shop printing 80 mm receipts to
// "Counter", a stand-in default browser (a desktop entry for https in the
// program's own XDG folders) that records what it is asked to open, and the
// owner signed in.
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { decodeRaster, listener, readBarcode, schedulerMissing, startCupsd, startProgramOn } from "./private-printers.mjs";
import { SERVER_ORIGIN, startStub } from "./stub-process.mjs";
import { removeScratch } from "./webdriver.mjs";

export const RECENT_TAX_BILL = "e0000000-0000-4000-8000-000000000042";
export const BILL_URL = `vantrel://app.localhost/shop/b/_/invoices/_/?nativeId=${RECENT_TAX_BILL}`;
// The receipt's barcode of INV-0042: tax series "10" and the number's digits.
export const BILL_BARCODE = "100000000042";
// The actions in their order on the page: PDF, Excel, Duplicate (the chat button sits in a box of its own).
export const DUPLICATE_BUTTON = "[data-testid=bill-actions] > button:nth-of-type(3)";
export const CHAT_BUTTON = "[data-testid=whatsapp-action]";

/** The code-128 barcode in an ESC/POS stream's GS v 0 bands. */
export const rasterBarcode = (bytes) => readBarcode(decodeRaster(bytes));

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

export const skipReason = schedulerMissing;

/** A shop that bills on `paperSize` and prints its receipts straight to the "Counter" queue; with `gstin`, registered under it. */
export const counterShop = ({ paperSize = "80mm", matchPreview = true, gstin = null } = {}) => ({
  businessType: "SHOPKEEPER",
  enabledModules: { shop_sales: true, shop_inventory: true, staff: true },
  settings: {
    shop: {
      brandName: "Test Traders",
      invoice: { paperSize, ...(gstin ? { gstin } : {}) },
      printers: { receipt: { mode: "direct", connection: "windows_spooler", printerName: "Counter", matchPreview } },
    },
  },
});

/**
 * Everything up and the owner on the bill INV-0042; `close()` ends it all.
 * `matchPreview` false has the receipt drawn from its layout instead of
 * captured from the preview (the printer setting of that name); `paperSize`
 * is the shop's bill paper ("80mm", or "A4" for a silent PDF of the bill).
 */
export async function openBillInProgram({ matchPreview = true, paperSize = "80mm", gstin = null } = {}) {
  const counter = listener({ timed: true });
  const cups = await startCupsd();
  cups.addRawQueue("Counter", await counter.start());
  const stub = await startStub();
  await postToStub("/__test/organization", counterShop({ paperSize, matchPreview, gstin }));
  const browser = standInBrowserHome();
  const shell = await startProgramOn(cups, { home: browser.home });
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
