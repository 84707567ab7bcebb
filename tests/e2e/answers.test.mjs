// A page's calls that get large answers, and one that sends far too much, in
// the real window: every answer reaches the page whole, one after another and
// many at once, and no size of argument ends the program.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { ShellSession } from "./webdriver.mjs";

let shell;

before(async () => {
  shell = await ShellSession.start({ binary: process.env.VANTREL_BINARY });
  await shell.waitFor("return document.readyState === 'complete' && !!window.__VANTREL__;");
});
after(async () => {
  await shell?.close();
});

// Snapshots of random bytes (they do not compress) whose Base64 answers run
// from about 25 KB to 1.9 MB; each is saved under an organisation of its own
// and kept in the page, to compare every answer with.
const SAVE_SNAPSHOTS = `
  const invoke = window.__VANTREL__.core.invoke;
  const toBase64 = (bytes) => {
    let text = "";
    for (let at = 0; at < bytes.length; at += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(text);
  };
  window.__answers = {};
  for (const [i, size] of args[0].entries()) {
    const bytes = new Uint8Array(size);
    for (let at = 0; at < size; at += 65536) crypto.getRandomValues(bytes.subarray(at, at + 65536));
    const orgId = "answers-" + i;
    window.__answers[orgId] = toBase64(bytes);
    await invoke("save_shop_db", { orgId, dataBase64: window.__answers[orgId] });
  }
  return Object.values(window.__answers).map((text) => text.length);`;

// Loads the snapshots `args[0]` times, one after another or all at once, and
// names every answer that is not the snapshot saved.
const LOAD_SNAPSHOTS = `
  const invoke = window.__VANTREL__.core.invoke;
  const orgs = Object.keys(window.__answers);
  const load = async (i) => {
    const orgId = orgs[i % orgs.length];
    try {
      const value = await invoke("load_shop_db", { orgId });
      return value === window.__answers[orgId] ? null : orgId + ": " + String(value).length + " characters";
    } catch (e) {
      return orgId + ": " + String(e);
    }
  };
  const calls = [...Array(args[0]).keys()];
  const wrong = args[1] === "at once"
    ? await Promise.all(calls.map(load))
    : await calls.reduce(async (seen, i) => [...(await seen), await load(i)], Promise.resolve([]));
  return wrong.filter((w) => w !== null);`;

test("answers of 25 KB to 1.9 MB reach the page whole, 300 in a row and 20 at once", async () => {
  const sizes = [18 * 1024, 160 * 1024, 700 * 1024, 1400 * 1024];
  const lengths = await shell.run(SAVE_SNAPSHOTS, sizes);
  assert.ok(lengths[0] >= 24000 && lengths.at(-1) >= 1900000, `answers of ${lengths} characters`);
  for (let run = 0; run < 3; run += 1) {
    assert.deepEqual(await shell.run(LOAD_SNAPSHOTS, 100, "in a row"), [], `in a row, run ${run + 1}`);
  }
  for (let run = 0; run < 3; run += 1) {
    assert.deepEqual(await shell.run(LOAD_SNAPSHOTS, 20, "at once"), [], `at once, run ${run + 1}`);
  }
  // A rejected call still rejects with the plain text.
  const refused = await shell.invoke("load_shop_db", { orgId: "../x" });
  assert.equal(refused.type, "string");
  assert.match(refused.error, /^Invalid organisation id/);
  assert.equal((await shell.invoke("local_data_dir", {})).value, `${shell.scratch}/data/Tovani`);
});

test("a change set of 360 MiB is answered with the size limit's text, and the window goes on", async () => {
  const saved = Buffer.from("the shop as saved").toString("base64");
  assert.equal((await shell.invoke("save_shop_db", { orgId: "answers-huge", dataBase64: saved })).error, undefined);
  const answer = await shell.run(`
    const data = "A".repeat(360 * 1024 * 1024);
    return window.__VANTREL__.core.invoke("append_shop_changes", { orgId: "answers-huge", dataBase64: data })
      .then((value) => ({ value }), (error) => ({ error, type: typeof error }));`);
  assert.deepEqual(answer, { error: "Snapshot is larger than the 256 MiB limit", type: "string" });
  // A text that size posted past the page API is refused by its size alone,
  // before the program reads any of it.
  const posted = await shell.run(`
    return window.webkit.messageHandlers.vantrelIpc.postMessage("A".repeat(360 * 1024 * 1024))
      .then(JSON.parse, (e) => JSON.parse(e.message));`);
  assert.deepEqual(posted, { ok: false, error: "Snapshot is larger than the 256 MiB limit" });
  // Nothing was taken in: the organisation's copy is the one saved.
  assert.deepEqual(await shell.invoke("load_shop_db", { orgId: "answers-huge" }), { value: saved });
});
