import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

/**
 * The repository root: the first folder above this file that holds
 * config/shell.json. Found by walking up because the server runs both from its
 * sources (tests) and from dist/stub-server/src (the built server).
 */
export function findRepoRoot(start: string = path.dirname(fileURLToPath(import.meta.url))): string {
  let folder = start;
  for (;;) {
    if (existsSync(path.join(folder, "config", "shell.json"))) return folder;
    const parent = path.dirname(folder);
    if (parent === folder) throw new Error(`config/shell.json not found above ${start}`);
    folder = parent;
  }
}

/** The web export the server hands out for browser tests. */
export function defaultStaticDir(repoRoot: string = findRepoRoot()): string {
  return path.join(repoRoot, "web", "out");
}

/** The shell's page origin ("<scheme>://<host>"), from the file the shell and the pages share. */
export function shellPageOrigin(repoRoot: string = findRepoRoot()): string {
  const config: unknown = JSON.parse(readFileSync(path.join(repoRoot, "config", "shell.json"), "utf8"));
  if (typeof config !== "object" || config === null) throw new Error("config/shell.json is not an object");
  const { embeddedScheme, embeddedHost } = config as Record<string, unknown>;
  if (typeof embeddedScheme !== "string" || typeof embeddedHost !== "string") {
    throw new Error("config/shell.json lacks embeddedScheme or embeddedHost");
  }
  return `${embeddedScheme}://${embeddedHost}`;
}
