// The stub server for tests of the real program: built from its sources,
// started on the origin the program was built with and waited for until it
// listens; its test surface; and the owner of its Test Traders signed in
// through the login page.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

import { ensureStubBuilt } from "../../stub-server/scripts/build-if-stale.mjs";

const stubDir = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "stub-server");

// The stub server must answer on the origin the program was built with.
export const SERVER_ORIGIN = process.env.VANTREL_SERVER_ORIGIN || "http://127.0.0.1:8787";
export const OWNER = { email: "owner@testtraders.test", password: "stub-password-1" };

/** Builds the stub server when its sources changed, and starts it on `port` (0: a free one); resolves with its process, its `origin` set, once it listens. */
export async function startStub(port = new URL(SERVER_ORIGIN).port || "80") {
  ensureStubBuilt();
  const stub = spawn(process.execPath, [join(stubDir, "dist/stub-server/src/main.js")], {
    env: { ...process.env, PORT: port, HOST: "127.0.0.1", STATIC_DIR: "" },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const lines = createInterface({ input: stub.stdout });
  await new Promise((resolve, reject) => {
    stub.on("exit", (code) => reject(new Error(`stub server exited with ${code}`)));
    lines.on("line", (line) => {
      if (!line.startsWith("Stub server listening")) return;
      stub.origin = line.slice(line.lastIndexOf(" ") + 1);
      resolve();
    });
  });
  return stub;
}

/** A call to the stub's test surface (`/__test`); resolves with the reply's data and fails on a refusal. */
export function testSurface(method, path, body) {
  return testSurfaceAt(SERVER_ORIGIN, method, path, body);
}

/** `testSurface` of the stub at `origin` (one on a port of its own, behind a relay). */
export async function testSurfaceAt(origin, method, path, body) {
  const response = await fetch(`${origin}/__test${path}`, {
    method,
    headers: body === undefined ? undefined : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const envelope = await response.json();
  assert.ok(response.ok, `${method} /__test${path}: ${JSON.stringify(envelope)}`);
  return envelope.data;
}

/** The fixture organisation the owner's calls act in. */
export const FIXTURE_ORG_ID = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";

/** The owner's call to the stub's API in the fixture organisation; resolves with the reply's data and fails on a refusal. */
export async function asOwner(method, path, body) {
  const { accessToken } = await testSurface("POST", "/tokens", { email: OWNER.email });
  const response = await fetch(`${SERVER_ORIGIN}${path}`, {
    method,
    headers: { Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json", "X-Organization-Id": FIXTURE_ORG_ID },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const envelope = await response.json();
  assert.ok(response.ok, `${method} ${path}: ${JSON.stringify(envelope)}`);
  return envelope.data;
}

/** Signs the owner in on the login page the program shows and waits to land inside the application. */
export async function signInAsOwner(shell) {
  await signInAs(shell, OWNER.email);
}

/** Signs a member of the fixture in (every one has the owner's password), as `signInAsOwner` does. */
export async function signInAs(shell, email) {
  await shell.waitFor("return !!document.querySelector('input[name=email]');", 20000);
  await shell.type("input[name=email]", email);
  await shell.type("input[name=password]", OWNER.password);
  await shell.click("button[type=submit]");
  await shell.waitForUrl((url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/"), 20000);
}

/**
 * Seeds the stub with a counter shop at `size` (S, M or L: its items, customers
 * and a year of bills) and answers what the seed made.
 */
export async function seedCounterShopAtSize(size) {
  const seeded = await testSurface("POST", "/scale", { size });
  await testSurface("POST", "/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: { shop_sales: true, shop_inventory: true, staff: true },
    settings: { shop: { brandName: "Test Traders", invoice: { paperSize: "80mm" } } },
  });
  return seeded;
}
