// A loopback relay on the build's server origin, passed through to a stub
// server on a port of its own while it is open. Closing it refuses every
// connection, as a server that is down does, while the stub keeps its records
// and sessions for the server's return. `received` counts the bytes the
// program got through it, so a benchmark can weigh what a sync pulled.
import { createConnection, createServer } from "node:net";

import { SERVER_ORIGIN } from "./stub-process.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A port just closed may be held a moment longer; opening again waits this long at most.
const REOPEN_TRIES = 60;
const REOPEN_PAUSE_MS = 500;

export function relay(targetPort) {
  const sockets = new Set();
  let server = null;

  const listen = async () => {
    server = createServer((client) => {
      const upstream = createConnection(targetPort, "127.0.0.1");
      for (const socket of [client, upstream]) {
        sockets.add(socket);
        socket.on("close", () => sockets.delete(socket));
        socket.on("error", () => {
          client.destroy();
          upstream.destroy();
        });
      }
      upstream.on("data", (chunk) => {
        handle.received += chunk.length;
      });
      client.pipe(upstream).pipe(client);
    });
    await new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(Number(new URL(SERVER_ORIGIN).port), "127.0.0.1", resolve);
    });
  };

  const handle = {
    received: 0,
    async open() {
      if (server) return;
      for (let attempt = 0; ; attempt += 1) {
        try {
          await listen();
          return;
        } catch (error) {
          server = null;
          if (error.code !== "EADDRINUSE" || attempt >= REOPEN_TRIES) throw error;
          await sleep(REOPEN_PAUSE_MS);
        }
      }
    },
    /** Every connection refused from now on, and the open ones cut. */
    async close() {
      if (!server) return;
      const closing = new Promise((resolve) => server.close(resolve));
      for (const socket of sockets) socket.destroy();
      await closing;
      server = null;
    },
  };
  return handle;
}
