// A real update, end to end: the page asks the updater, which talks https to a
// local update server (trusted only by this test copy of the program), checks
// the download's signature and replaces the program file, then restarts it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:https";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { ShellSession } from "./webdriver.mjs";

const dir = process.env.VANTREL_UPDATE_TEST_DIR;
const port = Number(process.env.VANTREL_UPDATE_TEST_PORT);
let server;
let shell;
let program;
let offer = null; // what the endpoint answers; null = no update
let artifact = Buffer.alloc(0);
const requests = [];

function sign(bytes) {
  const file = join(dir, "artifact.bin");
  writeFileSync(file, bytes);
  return execFileSync("openssl", ["pkeyutl", "-sign", "-inkey", join(dir, "update-key.pem"), "-rawin", "-in", file])
    .toString("base64");
}

before(async () => {
  server = createServer(
    { key: readFileSync(join(dir, "server.key")), cert: readFileSync(join(dir, "server.pem")) },
    (req, res) => {
      requests.push(req.url);
      if (req.url === "/artifact") {
        res.writeHead(200, { "content-type": "application/octet-stream" }).end(artifact);
      } else if (req.url.startsWith("/api/desktop-updates/") && offer) {
        res.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(offer));
      } else {
        res.writeHead(204).end();
      }
    },
  );
  await new Promise((r) => server.listen(port, "127.0.0.1", r));
});
after(async () => {
  try {
    await shell?.close();
  } finally {
    server?.closeAllConnections();
    server?.close();
  }
});

// The program under test is a copy in the session's scratch folder, so that
// the install replaces the copy and nothing else.
async function startCopy() {
  await shell?.close();
  shell = null;
  const scratch = join(dir, `run-${process.pid}`);
  execFileSync("mkdir", ["-p", scratch]);
  program = join(scratch, "vantrel-copy");
  copyFileSync(process.env.VANTREL_UPDATE_TEST_BINARY, program);
  chmodSync(program, 0o755);
  shell = await ShellSession.start({ binary: program });
}

test("no update: the check answers nothing", async () => {
  await startCopy();
  offer = null;
  const update = await shell.run("return await window.__VANTREL__.updater.check();");
  assert.equal(update, null);
  assert.ok(requests.includes("/api/desktop-updates/linux/x86_64/1.0.2"), JSON.stringify(requests));
});

test("a tampered download is refused and the program is left as it was", async () => {
  const before = readFileSync(program);
  artifact = Buffer.from("#!/bin/sh\necho tampered\n");
  offer = {
    version: "1.0.3",
    url: `https://127.0.0.1:${port}/artifact`,
    signature: sign(Buffer.from("#!/bin/sh\necho something else\n")),
    notes: "Test",
  };
  const result = await shell.run(`
    const update = await window.__VANTREL__.updater.check();
    try { await update.downloadAndInstall(); return { installed: true }; }
    catch (e) { return { error: e }; }`);
  assert.deepEqual(result, { error: "The downloaded update's signature is not valid; nothing was installed" });
  assert.deepEqual(readFileSync(program), before);
});

test("a signed update replaces the program and starts it", async () => {
  const marker = join(shell.scratch, "updated-marker");
  artifact = Buffer.from(`#!/bin/sh\necho "$0" > '${marker}'\n`);
  offer = { version: "1.0.3", url: `https://127.0.0.1:${port}/artifact`, signature: sign(artifact), notes: "Test" };
  await shell.run(`
    const update = await window.__VANTREL__.updater.check();
    update.downloadAndInstall().catch(() => {});
    return null;`).catch(() => null);
  const until = Date.now() + 15000;
  while (!existsSync(marker)) {
    assert.ok(Date.now() < until, "the updated program did not start");
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.deepEqual(readFileSync(program), artifact);
  assert.equal(readFileSync(marker, "utf8").trim(), program);
});
