// Files a page of the real program hands to the user land in the user's
// Downloads folder (the XDG user directory) under their name, and a second
// file of the same name is numbered instead of overwriting the first: first
// from a page's own download link, then the customer export of the shop
// against the stub server.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { signInAsOwner, startStub } from "./stub-process.mjs";
import { ShellSession, removeScratch } from "./webdriver.mjs";

const SAVED_WITHIN_MS = 20000;

const home = mkdtempSync(join(tmpdir(), "vantrel-downloads-"));
const downloads = join(home, "Saved files");
let stub;
let shell;

async function waitForFile(path) {
  const until = Date.now() + SAVED_WITHIN_MS;
  for (;;) {
    // WebKit writes the file under a temporary name and renames it when done.
    if (existsSync(path) && readFileSync(path).length > 0) return readFileSync(path, "utf8");
    assert.ok(Date.now() < until, `${path} was not saved; the folder holds ${JSON.stringify(existsSync(downloads) ? readdirSync(downloads) : [])}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** A download started by the page itself: a Blob behind a link with the download attribute. */
function downloadFromPage(name, text) {
  return shell.run(
    `const url = URL.createObjectURL(new Blob([args[1]], { type: "text/csv" }));
     const link = document.createElement("a");
     link.href = url;
     link.download = args[0];
     document.body.appendChild(link);
     link.click();
     link.remove();
     return true;`,
    name,
    text,
  );
}

before(async () => {
  // The user-dirs file names the Downloads folder, the way desktop sessions do.
  mkdirSync(join(home, "config"), { recursive: true });
  writeFileSync(join(home, "config", "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Saved files"\n');
  stub = await startStub();
  shell = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home, env: { HOME: home } });
  await shell.waitFor("return !!document.querySelector('input[name=email]');", 20000);
});

after(async () => {
  await shell?.close();
  stub?.kill();
  removeScratch(home);
});

test("a page's download is saved under its name, and the same name again is numbered", async () => {
  await downloadFromPage("report.csv", "first\n");
  assert.equal(await waitForFile(join(downloads, "report.csv")), "first\n");
  await downloadFromPage("../report.csv", "second\n");
  assert.equal(await waitForFile(join(downloads, "report (1).csv")), "second\n");
  assert.equal(readFileSync(join(downloads, "report.csv"), "utf8"), "first\n");
  // A name that tries to leave the folder stays inside it.
  assert.deepEqual(readdirSync(downloads).sort(), ["report (1).csv", "report.csv"]);
});

test("the shop's customer export is saved as shop-customers.csv", async () => {
  await signInAsOwner(shell);
  await shell.run(`window.location.assign("/shop/b/_/customers/"); return true;`);
  await shell.waitFor(
    "return [...document.querySelectorAll('button')].some((button) => button.textContent === 'Export CSV' && !button.disabled);",
    20000,
  );
  await shell.run(
    `[...document.querySelectorAll('button')].find((button) => button.textContent === 'Export CSV').click(); return true;`,
  );
  const csv = await waitForFile(join(downloads, "shop-customers.csv"));
  // The page says where the file went.
  await shell.waitFor("return document.body.innerText.includes('shop-customers.csv');", 10000).catch(async (error) => {
    throw new Error(`${error.message}; the page said: ${(await shell.run("return document.body.innerText;")).slice(0, 400)}`);
  });
  assert.match(csv, /^Name,Phone,GSTIN,Invoices,Amount spent \(Rs\),Last bill,Membership\r\n/);
  assert.match(csv, /Sharma Motors,9876543210,27AAPFU0939F1ZV,1,4493\.00,2025-01-10,/);
});
