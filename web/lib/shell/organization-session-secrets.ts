// What a user unlocked or typed for one organisation in this browser session
// (the supplier return PIN, the packing board's truck number): kept in session
// storage only, so it ends with the browser session, and forgotten whenever
// the active organisation changes or the user signs in or out, so nobody else
// at the same device inherits it.
import { windowSessionStorage } from "./local-storage";

export const SUPPLIER_RETURN_PIN_KEY = "warehouse-supplier-return-pin";

/** The packing board's remembered truck number, one record per organisation (the id follows). */
export const PACK_PREFS_KEY_PREFIX = "orvane.warehouse.pack.";

const ORGANIZATION_SESSION_KEYS: readonly string[] = [SUPPLIER_RETURN_PIN_KEY];
const ORGANIZATION_SESSION_PREFIXES: readonly string[] = [PACK_PREFS_KEY_PREFIX];

export function readSessionSecret(key: string): string | null {
  try {
    return windowSessionStorage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Keeps the value, or removes it for null; a refusal leaves nothing kept. */
export function writeSessionSecret(key: string, value: string | null): void {
  const storage = windowSessionStorage();
  try {
    if (value === null) storage?.removeItem(key);
    else storage?.setItem(key, value);
  } catch {
    // Not kept: the user unlocks again.
  }
}

export function forgetOrganizationSessionSecrets(): void {
  for (const key of ORGANIZATION_SESSION_KEYS) writeSessionSecret(key, null);
  const storage = windowSessionStorage();
  let keys: string[] = [];
  try {
    keys = storage ? Array.from({ length: storage.length }, (_, index) => storage.key(index) ?? "") : [];
  } catch {
    return;
  }
  for (const key of keys) {
    if (ORGANIZATION_SESSION_PREFIXES.some((prefix) => key.startsWith(prefix))) writeSessionSecret(key, null);
  }
}
