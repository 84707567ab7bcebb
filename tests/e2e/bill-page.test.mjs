// The bill page in the real program: "Duplicate" sends one raster job to the
// receipt queue whose bill barcode reads back, and the chat app's link goes to
// the user's default browser while the window stays on the bill.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { BILL_BARCODE, CHAT_BUTTON, DUPLICATE_BUTTON, openBillInProgram, rasterBarcode, skipReason } from "./bill-page-shell.mjs";

const skip = skipReason;
let program;

before(async () => {
  if (!skip) program = await openBillInProgram();
});

after(async () => {
  await program?.close();
});

test("Duplicate prints one raster job of the bill to the receipt queue", { skip }, async () => {
  await program.shell.click(DUPLICATE_BUTTON);
  const [job, ...extra] = await program.counter.waitForJobs(1);
  assert.equal(extra.length, 0, "one job");
  const gsv0 = job.bytes.indexOf(Buffer.from([0x1d, 0x76, 0x30]));
  assert.ok(gsv0 > 0, "a raster band");
  assert.equal(rasterBarcode(job.bytes), BILL_BARCODE);
});

test("the chat link opens in the default browser and the window stays on the bill", { skip }, async () => {
  await program.shell.click(CHAT_BUTTON);
  const until = Date.now() + 20000;
  while (program.opened().length === 0) {
    assert.ok(Date.now() < until, "the stand-in browser was never asked to open anything");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const [address, ...more] = program.opened();
  assert.equal(more.length, 0);
  const link = new URL(address);
  assert.equal(`${link.origin}${link.pathname}`, "https://wa.me/919876501234");
  assert.match(link.searchParams.get("text") ?? "", /^\*Test Traders\*\nBill #INV-0042\n/);
  assert.match(await program.shell.url(), /\/invoices\/_\//);
  assert.equal(await program.shell.run(`return document.querySelector("[data-testid=bill-number]")?.textContent;`), "INV-0042");
});
