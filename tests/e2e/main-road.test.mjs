// The main road in the real program against the stub server: start, sign in,
// land inside the application, quit, start again and still be signed in with
// the shop's local store restored from the shell's protected snapshot.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { OWNER, startStub } from "./stub-process.mjs";
import { ShellSession, removeScratch } from "./webdriver.mjs";

let stub;
const home = mkdtempSync(join(tmpdir(), "vantrel-main-road-"));

before(async () => {
  // On the origin the program was built with (VANTREL_SERVER_ORIGIN).
  stub = await startStub();
});
after(() => {
  stub?.kill();
  removeScratch(home);
});

const signedInPage = (url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/");

// Rows of `store` for `orgId` in the page's local store (IndexedDB), or -1.
const COUNT_LOCAL_ROWS = `
  const [store, orgId] = args;
  return await new Promise((resolve) => {
    const open = indexedDB.open("tovani-local-shop");
    open.onerror = () => resolve(-1);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains(store)) { db.close(); resolve(-1); return; }
      const request = db.transaction(store).objectStore(store).index("orgId").count(orgId);
      request.onsuccess = () => { db.close(); resolve(request.result); };
      request.onerror = () => { db.close(); resolve(-1); };
    };
  });`;

async function poll(what, fn, timeoutMs) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await fn().catch(() => undefined);
    if (value) return value;
    assert.ok(Date.now() < until, `timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

test("sign in, land in the frame, restart signed in, and get the shop back from the shell", async () => {
  const first = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home });
  let landed;
  let orgId;
  try {
    await first.waitFor("return !!document.querySelector('input[name=email]');", 20000);
    await first.type("input[name=email]", OWNER.email);
    await first.type("input[name=password]", OWNER.password);
    await first.click("button[type=submit]");
    landed = await first.waitForUrl(signedInPage, 20000);
    // Inside the application frame, whose sync chip settles on "Synced".
    await poll("the sync chip to settle", () =>
      first.run("return document.querySelector('[data-testid=sync-status-chip]')?.textContent?.includes('Synced');"), 40000);
    // The tokens are in the shell's protected file.
    const tokens = await first.invoke("load_native_tokens", {});
    assert.equal(typeof tokens.value, "string", JSON.stringify(tokens));
    // The first sync writes the shop's local store, which reaches the shell as a snapshot.
    const orgs = await poll("a shop snapshot in the shell", async () => {
      const listed = await first.invoke("list_shop_orgs", {});
      return Array.isArray(listed.value) && listed.value.length > 0 ? listed.value : undefined;
    }, 60000);
    orgId = orgs[0];
  } finally {
    await first.close();
  }

  // Lose the webview's own storage: the shop must come back from the shell's copy.
  rmSync(join(home, "data", "com.tovani.shop"), { recursive: true, force: true });

  const second = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home });
  try {
    const again = await second.waitForUrl(signedInPage, 20000);
    assert.equal(new URL(again).pathname, new URL(landed).pathname);
    await poll("the local store restored from the shell", async () =>
      (await second.run(COUNT_LOCAL_ROWS, "meta", orgId)) > 0, 30000);
  } finally {
    await second.close();
  }
});
