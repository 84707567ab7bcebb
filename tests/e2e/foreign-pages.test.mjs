// Pages of other sites in window "main": they get no page API and no secret,
// their forged messages are refused, the window refuses plain-http and other
// schemes, and the Google sign-in return on the maker's web origin still
// reaches the shell. Runs the test copy of the program that trusts the local
// TLS server's certificate; every https request goes through a local proxy
// to that server, so that the maker's web origin can be played here too.
import assert from "node:assert/strict";
import { createServer as createHttpServer } from "node:http";
import { createServer as createHttpsServer } from "node:https";
import { connect, createServer as createTcpServer } from "node:net";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { ShellSession } from "./webdriver.mjs";

const dir = process.env.VANTREL_UPDATE_TEST_DIR;
const EMBEDDED = "vantrel://app.localhost/login/index.html";
const MAKER = "https://vantrel.example";
let tls;
let tlsPort;
let proxy;
let plain;
let shell;
const plainRequests = [];

const PAGE = "<!doctype html><html><head><title>elsewhere</title></head><body>elsewhere</body></html>";

async function listen(server) {
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return server.address().port;
}

before(async () => {
  tls = createHttpsServer(
    { key: readFileSync(join(dir, "server.key")), cert: readFileSync(join(dir, "server.pem")) },
    (req, res) => res.writeHead(200, { "content-type": "text/html" }).end(PAGE),
  );
  tlsPort = await listen(tls);
  // CONNECT to any host lands on the local TLS server.
  proxy = createHttpServer();
  proxy.on("connect", (req, client, head) => {
    const upstream = connect(tlsPort, "127.0.0.1", () => {
      client.write("HTTP/1.1 200 Connection Established\r\n\r\n");
      upstream.write(head);
      upstream.pipe(client);
      client.pipe(upstream);
    });
    upstream.on("error", () => client.destroy());
    client.on("error", () => upstream.destroy());
  });
  const proxyPort = await listen(proxy);
  plain = createHttpServer((req, res) => {
    plainRequests.push(req.url);
    res.writeHead(200, { "content-type": "text/html" }).end(PAGE);
  });
  await listen(plain);
  shell = await ShellSession.start({
    binary: process.env.VANTREL_UPDATE_TEST_BINARY,
    env: { https_proxy: `http://127.0.0.1:${proxyPort}`, HTTPS_PROXY: `http://127.0.0.1:${proxyPort}`, no_proxy: "" },
  });
});
after(async () => {
  try {
    await shell?.close();
  } finally {
    for (const server of [tls, proxy, plain]) {
      server?.closeAllConnections?.();
      server?.close();
    }
  }
});

async function goTo(url) {
  await shell.run("location.href = args[0]; return true;", url);
}

async function backHome() {
  await shell.request("POST", `/session/${shell.id}/url`, { url: EMBEDDED });
  await shell.waitForUrl((u) => u === EMBEDDED);
  await shell.waitFor("return document.readyState === 'complete' && !!window.__VANTREL__;");
}

test("a foreign https page gets no page API, and its forged message is refused", async () => {
  await shell.waitFor("return document.readyState === 'complete' && !!window.__VANTREL__;");
  // The test copy trusts the local server's certificate for this address.
  const foreign = `https://127.0.0.1:${tlsPort}/page`;
  await goTo(foreign);
  await shell.waitForUrl((u) => u === foreign);
  await shell.waitFor("return document.title === 'elsewhere';");
  const seen = await shell.run(`return {
    api: typeof window.__VANTREL__,
    internals: typeof window.__VANTREL_INTERNALS__,
    secretInPage: document.documentElement.outerHTML.includes("%%IPC_SECRET%%"),
  };`);
  assert.deepEqual(seen, { api: "undefined", internals: "undefined", secretInPage: false });
  const forged = await shell.run(`
    // The shell's answer is the text of the post's rejection.
    const post = (m) => window.webkit.messageHandlers.vantrelIpc.postMessage(m).then(() => ({}), (e) => JSON.parse(e.message));
    return [
      await post(JSON.stringify({ t: "guess", cmd: "local_data_dir", args: {} })),
      await post(JSON.stringify({ t: "", cmd: "save_shop_db", args: { orgId: "x", dataBase64: "" } })),
    ];`);
  assert.deepEqual(forged, [
    { ok: false, error: "IPC message refused: unknown sender" },
    { ok: false, error: "IPC message refused: unknown sender" },
  ]);
  await backHome();
});

test("window main refuses plain http and other schemes", async () => {
  if ((await shell.url()) !== EMBEDDED) await backHome();
  const port = plain.address().port;
  for (const url of [`http://127.0.0.1:${port}/elsewhere`, "data:text/html,<b>x</b>", "file:///etc/hostname"]) {
    await goTo(url);
    await new Promise((r) => setTimeout(r, 700));
    assert.equal(await shell.url(), EMBEDDED, url);
  }
  assert.deepEqual(plainRequests, []);
  assert.equal(await shell.run("return typeof window.__VANTREL__;"), "object");
});

test("the Google sign-in return on the maker's web origin still reaches the shell", async () => {
  const done = `${MAKER}/auth/google/native/done?code=c1&callbackUrl=%2Fdashboard`;
  await goTo(done);
  await shell.waitForUrl((u) => u === done);
  await shell.waitFor("return document.readyState === 'complete' && !!window.__VANTREL__;");
  const dir = await shell.invoke("local_data_dir", {});
  assert.equal(dir.value, `${shell.scratch}/data/Tovani`);
  // The return page hands the window back to the embedded pages.
  await shell.navigate("login/index.html");
  await shell.waitForUrl((u) => u === EMBEDDED);
});
