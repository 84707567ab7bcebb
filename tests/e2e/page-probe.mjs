// Probes for tests of the real program: an entry module of the web app's e2e
// folder bundled with everything it imports into one classic script, which the
// driver runs in the page to set `window.<name>`.
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

export const webDir = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "web");
export const webRequire = createRequire(join(webDir, "package.json"));

/** Bundles `entry` (relative to web/) as `name`; `aliases` come before the app's "@" one. */
export async function bundleProbe(entry, name, aliases = []) {
  const { build } = await import(pathToFileURL(webRequire.resolve("vite")).href);
  const result = await build({
    configFile: false,
    root: webDir,
    logLevel: "error",
    resolve: { alias: [...aliases, { find: "@", replacement: webDir }] },
    define: { "process.env.NODE_ENV": JSON.stringify("production"), "process.env": "{}" },
    build: {
      write: false,
      minify: false,
      emptyOutDir: false,
      lib: { entry: join(webDir, entry), formats: ["iife"], name, fileName: "probe" },
    },
  });
  for (const output of Array.isArray(result) ? result : [result]) {
    const chunk = output.output?.find((file) => file.type === "chunk");
    if (chunk) return chunk.code;
  }
  throw new Error(`the probe bundle of ${entry} came out empty`);
}

/**
 * The offline modules as one classic script (`window.__shellOfflineProbe`,
 * e2e/shell-offline-probe.ts); this copy of them never syncs on its own.
 */
export const bundleOfflineProbe = () =>
  bundleProbe("e2e/shell-offline-probe.ts", "shellOfflineProbe", [
    { find: /^((\.\.\/)+shell|@\/lib\/shell)\/browser-online$/, replacement: join(webDir, "e2e/shell-offline-probe-network.ts") },
  ]);

/** Calls the offline probe's `name` in the program's page, putting the probe there first if the page lacks it. */
export async function runOfflineProbe(shell, bundle, name, ...args) {
  if (!(await shell.run("return !!window.__shellOfflineProbe;"))) {
    await shell.run(`${bundle}\nreturn typeof window.__shellOfflineProbe;`);
  }
  return shell.run(`return await window.__shellOfflineProbe[args[0]](...args.slice(1));`, name, ...args);
}
