// Starts the stub server: PORT (default 8787), HOST (default 127.0.0.1) and
// STATIC_DIR (default web/out of the repository; empty for none).
import { createStubServer, DEFAULT_HOST, DEFAULT_PORT } from "./server.js";

function portFromEnvironment(text: string | undefined): number {
  if (text === undefined || text.trim() === "") return DEFAULT_PORT;
  const port = Number(text);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    throw new Error(`PORT must be a whole number from 0 to 65535, not "${text}"`);
  }
  return port;
}

async function main(): Promise<void> {
  const port = portFromEnvironment(process.env.PORT);
  const host = process.env.HOST?.trim() || DEFAULT_HOST;
  const staticDirSetting = process.env.STATIC_DIR;
  const staticDir = staticDirSetting === undefined ? undefined : staticDirSetting.trim() === "" ? null : staticDirSetting;
  const stub = createStubServer({ staticDir });
  const origin = await stub.listen(port, host);
  // Test runners wait for this line.
  console.log(`Stub server listening on ${origin}`);
  const stop = () => {
    stub.close().then(
      () => process.exit(0),
      () => process.exit(1),
    );
  };
  process.once("SIGINT", stop);
  process.once("SIGTERM", stop);
}

main().catch((error: unknown) => {
  console.error(`stub server: ${error instanceof Error ? error.message : String(error)}`);
  process.exit(1);
});
