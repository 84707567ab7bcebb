// The main road in the real program against the stub server: start, sign in,
// land inside the application, quit, start again and still be signed in with
// the shop's local store restored from the shell's protected snapshot.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

import { ShellSession } from "./webdriver.mjs";

const repo = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const stubDir = join(repo, "stub-server");
// The program is built against the stub server's default origin.
const STUB_PORT = "8787";
const OWNER = { email: "owner@testtraders.test", password: "stub-password-1" };

let stub;
const home = mkdtempSync(join(tmpdir(), "vantrel-main-road-"));

before(async () => {
  execFileSync("npm", ["run", "--silent", "build"], { cwd: stubDir, stdio: "inherit" });
  stub = spawn(process.execPath, [join(stubDir, "dist/stub-server/src/main.js")], {
    env: { ...process.env, PORT: STUB_PORT, HOST: "127.0.0.1", STATIC_DIR: "" },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const lines = createInterface({ input: stub.stdout });
  await new Promise((resolve, reject) => {
    stub.on("exit", (code) => reject(new Error(`stub server exited with ${code}`)));
    lines.on("line", (line) => {
      if (line.startsWith("Stub server listening")) resolve();
    });
  });
});
after(() => {
  stub?.kill();
  rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
});

const signedInPage = (url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/");

test("sign in lands inside the application, and a restart keeps the session", async () => {
  const first = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home });
  let landed;
  try {
    await first.waitFor("return !!document.querySelector('input[name=email]');", 20000);
    await first.type("input[name=email]", OWNER.email);
    await first.type("input[name=password]", OWNER.password);
    await first.click("button[type=submit]");
    landed = await first.waitForUrl(signedInPage, 20000);
    // The tokens are in the shell's protected file, not in the page's storage.
    const tokens = await first.invoke("load_native_tokens", {});
    assert.equal(typeof tokens.value, "string", JSON.stringify(tokens));
    assert.ok(tokens.value.length > 0);
  } finally {
    await first.close();
  }

  const second = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home });
  try {
    const again = await second.waitForUrl(signedInPage, 20000);
    assert.equal(new URL(again).pathname, new URL(landed).pathname);
  } finally {
    await second.close();
  }
});
