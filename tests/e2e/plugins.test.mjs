// The access check and the framework's plugins, from a real page in the real
// window. Runs on a private session bus with a stand-in notification service.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

import { ShellSession } from "./webdriver.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
let shell;
let notifications;
const shown = [];

before(async () => {
  assert.ok(process.env.DBUS_SESSION_BUS_ADDRESS, "run under dbus-run-session");
  notifications = spawn(process.env.VANTREL_FAKE_NOTIFICATIONS, [], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: notifications.stdout });
  await new Promise((resolve) => {
    lines.on("line", (line) => {
      if (line === "ready") resolve();
      else shown.push(JSON.parse(line));
    });
  });
  shell = await ShellSession.start({
    binary: join(here, "record-exit.sh"),
    env: { VANTREL_REAL_BINARY: process.env.VANTREL_BINARY },
  });
});
after(async () => {
  await shell?.close();
  notifications?.kill();
});

test("admitted and refused calls from an embedded page", async () => {
  assert.deepEqual(await shell.invoke("plugin:app|version", {}), { value: "1.0.2" });
  assert.deepEqual(await shell.invoke("plugin:app|identifier", {}), { value: "com.tovani.shop" });
  for (const key of ["plugin:window|set_title", "plugin:window|close", "plugin:shell|open"]) {
    assert.deepEqual(await shell.invoke(key, { title: "x" }), {
      error: `Command ${key} not allowed by ACL`,
      type: "string",
    });
  }
  assert.deepEqual(await shell.invoke("plugin:window|title", {}), { value: "Vantrel \u00b7 Orvane" });
});

test("events reach the page's listener until it stops listening", async () => {
  const got = await shell.run(`
    const seen = [];
    const unlisten = await window.__VANTREL__.event.listen("tick", (e) => seen.push(e.payload));
    await window.__VANTREL__.event.emit("tick", 1);
    await new Promise((r) => setTimeout(r, 200));
    await unlisten();
    await window.__VANTREL__.event.emit("tick", 2);
    await new Promise((r) => setTimeout(r, 200));
    return seen;`);
  assert.deepEqual(got, [1]);
});

test("a notification reaches the desktop's notification service", async () => {
  const granted = await shell.run("return window.__VANTREL__.notification.isPermissionGranted();");
  assert.equal(granted, true);
  await shell.run(`await window.__VANTREL__.notification.sendNotification({ title: "Bill synced", body: "TT-S-000123" });`);
  const until = Date.now() + 5000;
  while (!shown.some((n) => n.summary === "Bill synced")) {
    assert.ok(Date.now() < until, `notifications seen: ${JSON.stringify(shown)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
  const note = shown.find((n) => n.summary === "Bill synced");
  assert.equal(note.body, "TT-S-000123");
  assert.equal(note.app_name, "Vantrel");
});

test("process exit(3) ends the program with status 3", async () => {
  const exitFile = join(shell.scratch, "exit-status");
  // record-exit.sh writes the status next to the session's XDG folders.
  await shell.run("window.__VANTREL__.process.exit(3); return null;").catch(() => null);
  const until = Date.now() + 10000;
  while (!existsSync(exitFile)) {
    assert.ok(Date.now() < until, "the program did not exit");
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.equal(readFileSync(exitFile, "utf8").trim(), "3");
});
