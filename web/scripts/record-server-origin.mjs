// Runs after `next build`: writes beside the export the server origin its pages
// were built to call, so that the shell's build and the browser tests can tell
// an export made for another origin and build it again.
import { writeFileSync } from "node:fs";

// The same fallback as next.config.ts: the stub server on loopback.
const origin = process.env.NEXT_PUBLIC_SERVER_ORIGIN || "http://127.0.0.1:8787";
writeFileSync(new URL("../out/server-origin.txt", import.meta.url), origin);
