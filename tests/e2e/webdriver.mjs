// A small WebDriver client for driving the real shell through WebKitGTK's
// WebKitWebDriver. The shell allows automation only when WebKitWebDriver
// starts it (it sets WEBKIT_INSPECTOR_SERVER for the program it launches).
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

async function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.unref();
    srv.on("error", reject);
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

async function waitForDriver(base, deadlineMs) {
  const until = Date.now() + deadlineMs;
  for (;;) {
    try {
      const r = await fetch(`${base}/status`);
      if (r.ok) return;
    } catch {
      /* not listening yet */
    }
    if (Date.now() > until) throw new Error("WebKitWebDriver did not start");
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Removes a scratch folder the program used. WebKit's helper processes may
// still be writing their caches for a moment after the program is gone, so a
// folder that will not go is left to the system's temporary-file clean-up.
export function removeScratch(path) {
  try {
    rmSync(path, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  } catch {
    /* left in /tmp */
  }
}

/**
 * What /proc says of process `pid`: its command name, state, parent and
 * process group; null once it is gone (or not ours to read).
 */
function processStatus(pid) {
  try {
    // The fields after the command name, which is in parentheses and may hold spaces.
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return {
      pid,
      name: stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")),
      state: fields[0],
      ppid: Number(fields[1]),
      pgrp: Number(fields[2]),
    };
  } catch {
    return null;
  }
}

/** Whether process `pid` still runs; a zombie has ended. */
export function isRunning(pid) {
  const status = processStatus(pid);
  return status !== null && status.state !== "Z";
}

/** The processes that still run, each as processStatus describes it. */
export function runningProcesses() {
  return readdirSync("/proc")
    .filter((entry) => /^\d+$/.test(entry))
    .map((entry) => processStatus(Number(entry)))
    .filter((status) => status !== null && status.state !== "Z");
}

export class ShellSession {
  static async start({ binary, env = {}, home } = {}) {
    const port = await freePort();
    const scratch = home ?? mkdtempSync(join(tmpdir(), "vantrel-e2e-"));
    const childEnv = {
      ...process.env,
      XDG_DATA_HOME: join(scratch, "data"),
      XDG_CACHE_HOME: join(scratch, "cache"),
      XDG_STATE_HOME: join(scratch, "state"),
      XDG_CONFIG_HOME: join(scratch, "config"),
      // No accessibility bus: it would outlive the program and hold the scratch folder.
      NO_AT_BRIDGE: "1",
      ...env,
    };
    // A process group of its own: the program the driver starts, and WebKit's
    // helper processes, are in it too, so closing ends all of them at once.
    const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
      env: childEnv,
      stdio: ["ignore", "inherit", "inherit"],
      detached: true,
    });
    const base = `http://127.0.0.1:${port}`;
    await waitForDriver(base, 10000);
    const session = new ShellSession(driver, base, scratch, home === undefined);
    const created = await session.request("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: [] } } },
    });
    session.id = created.sessionId;
    return session;
  }

  constructor(driver, base, scratch, ownsScratch) {
    this.driver = driver;
    this.base = base;
    this.scratch = scratch;
    this.ownsScratch = ownsScratch;
  }

  async request(method, path, body, timeoutMs = 60000) {
    const r = await fetch(this.base + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      // A program that has exited or replaced itself never answers the driver.
      signal: AbortSignal.timeout(timeoutMs),
    });
    const json = await r.json();
    if (!r.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  url() {
    return this.request("GET", `/session/${this.id}/url`);
  }
  windowRect() {
    return this.request("GET", `/session/${this.id}/window/rect`);
  }
  setWindowRect(rect) {
    return this.request("POST", `/session/${this.id}/window/rect`, rect);
  }
  // Runs `body` in the page as an async function; its resolved value comes back.
  run(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ value }), (error) => done({ thrown: typeof error === "string" ? error : String(error) }));`;
    return this.request("POST", `/session/${this.id}/execute/async`, { script, args }).then((r) => {
      if (r && "thrown" in r) throw new Error(`page script failed: ${r.thrown}`);
      return r?.value;
    });
  }
  // Calls a native command from the page; answers {value} or {error, type}.
  invoke(command, args = {}) {
    return this.run(
      `try { return { value: await window.__VANTREL__.core.invoke(args[0], args[1]) }; }
       catch (e) { return { error: e, type: typeof e }; }`,
      command,
      args,
    );
  }
  // Moves the window to a built-in page as the pages do, and returns once the
  // page that asked is gone: the command's own answer may never come back,
  // since that page unloads as the move starts.
  async navigate(path) {
    await this.run(
      `window.__leavingForNavigation = true;
       window.__VANTREL__.core.invoke("navigate_bundled_path", { path: args[0] }).catch(() => undefined);
       return true;`,
      path,
    );
    await this.waitFor("return window.__leavingForNavigation !== true;", 30000);
  }
  async findElement(css) {
    const found = await this.request("POST", `/session/${this.id}/element`, { using: "css selector", value: css });
    return Object.values(found)[0];
  }
  async type(css, text) {
    const element = await this.findElement(css);
    await this.request("POST", `/session/${this.id}/element/${element}/value`, { text });
  }
  async click(css) {
    const element = await this.findElement(css);
    await this.request("POST", `/session/${this.id}/element/${element}/click`, {});
  }
  async waitForUrl(predicate, timeoutMs = 15000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const url = await this.url().catch(() => "");
      if (predicate(url)) return url;
      if (Date.now() > until) throw new Error(`timed out waiting for the URL; last: ${url}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  async waitFor(predicateBody, timeoutMs = 10000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      if (await this.run(predicateBody).catch(() => false)) return;
      if (Date.now() > until) throw new Error(`timed out waiting for: ${predicateBody}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  // Ends the driver, the program and WebKit's helpers; a program left running
  // would keep the test's output open and the test from finishing.
  async endProcessGroup() {
    const signal = (name) => {
      try {
        process.kill(-this.driver.pid, name);
        return true;
      } catch {
        return false; // the group is gone
      }
    };
    if (!signal("SIGTERM")) return;
    // The session bus's launcher stays for the display's lifetime and the
    // exited helpers may wait to be reaped, so the group as a whole lingers:
    // once everything else has ended on its own, the rest is ended at once.
    const until = Date.now() + 3000;
    while (Date.now() < until && this.groupMembers({ withDriver: true }).length > 0) {
      await new Promise((r) => setTimeout(r, 50));
    }
    signal("SIGKILL");
  }

  /**
   * The running processes of the driver's group, without the session bus
   * the program's start launched (it outlives the program by design): the
   * program and WebKit's helpers, and the driver itself when asked.
   */
  groupMembers({ withDriver }) {
    return runningProcesses()
      .filter(({ pid, pgrp, name }) => pgrp === this.driver.pid && (withDriver || pid !== this.driver.pid) && !name.startsWith("dbus"))
      .map(({ pid }) => pid);
  }

  /** The processes of the driver's group other than the driver: the program and WebKit's helpers. */
  programProcesses() {
    return this.groupMembers({ withDriver: false });
  }

  /**
   * Quits as a user does, by closing the window, and waits for the program
   * and WebKit's helpers to end on their own; then ends the session.
   */
  async quit() {
    assert.ok(await this.closeWindow(15000), "the program did not end after its window closed");
    await this.close();
  }

  /**
   * Closes the window as a user does (WebDriver's "close window": the
   * shell's window goes and the program with it) and waits up to `timeoutMs`
   * for the program to end on its own; answers whether it did. The program
   * waits a moment for the page's writes on their way to its storage before
   * it ends.
   */
  async closeWindow(timeoutMs) {
    this.request("DELETE", `/session/${this.id}/window`, undefined, 5000).catch(() => undefined);
    const until = Date.now() + timeoutMs;
    while (this.programProcesses().length > 0) {
      if (Date.now() >= until) return false;
      await new Promise((r) => setTimeout(r, 50));
    }
    return true;
  }

  /**
   * Ends the program and the session: the window closed as a user closes it
   * first (a program started again then finds what its page had written),
   * then whatever is left of the group at once.
   */
  async close() {
    if (this.id && this.programProcesses().length > 0) await this.closeWindow(15000);
    try {
      if (this.id) await this.request("DELETE", `/session/${this.id}`, undefined, 5000);
    } catch {
      /* the program may already be gone */
    }
    this.id = null;
    await this.endProcessGroup();
    if (this.ownsScratch) removeScratch(this.scratch);
  }
}

/** The real program under test (`VANTREL_BINARY`) started under the driver; `home` and `env` as for `ShellSession.start`. */
export function startProgram({ home, env } = {}) {
  return ShellSession.start({ binary: process.env.VANTREL_BINARY, home, env });
}

/**
 * Asks `read` every `intervalMs` until it gives a value, for at most
 * `timeoutMs`. A reading that throws, or answers { error } to say what it saw,
 * is not a value yet; the time-out's message carries the last such answer.
 */
export async function poll(what, read, timeoutMs = 30000, intervalMs = 250) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await read().catch((error) => ({ error: String(error) }));
    if (value && !value.error) return value;
    assert.ok(Date.now() < until, `timed out waiting for ${what}${value?.error ? `; last: ${value.error}` : ""}`);
    await new Promise((r) => setTimeout(r, intervalMs));
  }
}

/**
 * Asks `read` every `intervalMs` until it answers exactly `true`, for at most
 * `timeoutMs`; anything else (a count, a note of what it saw, a throw) is kept
 * as the last answer, which the time-out's message carries.
 */
export async function pollTrue(what, read, timeoutMs = 30000, intervalMs = 500) {
  const until = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await read().catch((error) => ({ error: String(error) }));
    if (last === true) return;
    assert.ok(Date.now() < until, `timed out waiting for ${what}; last: ${JSON.stringify(last)}`);
    await new Promise((r) => setTimeout(r, intervalMs));
  }
}

const CLICK_TEXT = `
  const [within, selector, text, match] = args;
  const scope = within ? document.querySelector(within) : document;
  const named = (node) => {
    const shown = node.textContent;
    if (match === "exact") return shown.trim() === text;
    if (match === "includes") return shown.includes(text);
    return shown.trim().startsWith(text);
  };
  const target = scope && [...scope.querySelectorAll(selector)].find((node) => named(node) && !node.disabled);
  if (!target) return false;
  target.click();
  return true;`;

const BUTTONS_SEEN = `
  const scope = args[0] ? document.querySelector(args[0]) ?? document : document;
  return [...scope.querySelectorAll(args[1])].map((node) => (node.disabled ? "(disabled) " : "") + node.textContent.trim()).filter((shown) => shown !== "");`;

/**
 * Clicks the first enabled element (`selector`, buttons unless told) inside
 * `within` (the page unless told) whose text starts with `text` (`match`:
 * "start", "includes" or "exact"), once there is one. On a time-out the
 * message lists the elements there were, and which of them were disabled.
 */
export async function clickText(shell, text, { within = null, selector = "button", match = "start", timeoutMs = 30000, intervalMs } = {}) {
  await poll(
    `the button "${text}"`,
    async () => (await shell.run(CLICK_TEXT, within, selector, text, match)) || { error: JSON.stringify(await shell.run(BUTTONS_SEEN, within, selector)) },
    timeoutMs,
    intervalMs,
  );
}

/** Sets a React-controlled field (an input or a select) the way typing or choosing does; false while it is not there. */
export const SET_FIELD = `
  const field = document.querySelector(args[0]);
  if (!field) return false;
  const proto = field instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value").set.call(field, args[1]);
  field.dispatchEvent(new Event("input", { bubbles: true }));
  field.dispatchEvent(new Event("change", { bubbles: true }));
  return true;`;

/** Replaces a field's text as typing it over would, once the field is there. */
export async function setField(shell, css, value, timeoutMs = 20000) {
  await poll(`the field ${css}`, () => shell.run(SET_FIELD, css, value), timeoutMs);
}

const FIELD_SHOWS = "return document.querySelector(args[0])?.value === args[1];";

/**
 * Like `setField`, and types the text again until the field shows it. On a
 * busy machine a field may drop what was typed (seen in a dialog's field typed
 * into as the dialog appeared): it shows its old text again at once and the
 * page never learns of the input, so a road that typed once waits for a save
 * of nothing. A person sees the field empty and types it again; so does this.
 */
export async function typeField(shell, css, value, timeoutMs = 20000) {
  await poll(
    `the field ${css} showing ${JSON.stringify(value)}`,
    async () => ((await shell.run(SET_FIELD, css, value)) && (await shell.run(FIELD_SHOWS, css, value))) || { error: `it shows ${JSON.stringify(await shell.run("return document.querySelector(args[0])?.value ?? null;", css))}` },
    timeoutMs,
  );
}
