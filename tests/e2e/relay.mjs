// A loopback relay on the build's server origin, passed through to a stub
// server on a port of its own while it is open. Closing it refuses every
// connection, as a server that is down does, while the stub keeps its records
// and sessions for the server's return.
import { createConnection, createServer } from "node:net";

import { SERVER_ORIGIN } from "./stub-process.mjs";

export function relay(targetPort) {
  const sockets = new Set();
  let server = null;
  const track = (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  };
  return {
    async open() {
      server = createServer((client) => {
        track(client);
        const upstream = createConnection(targetPort, "127.0.0.1");
        track(upstream);
        client.pipe(upstream).pipe(client);
        client.on("error", () => upstream.destroy());
        upstream.on("error", () => client.destroy());
      });
      await new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(Number(new URL(SERVER_ORIGIN).port), "127.0.0.1", resolve);
      });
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
}
