// Secrets a user unlocked for one organisation in this browser session (the
// supplier return PIN): kept in session storage only, so they end with the
// browser session, and forgotten whenever the active organisation changes
// or the user signs out, so nobody else at the same device inherits them.
import { windowSessionStorage } from "./local-storage";

export const SUPPLIER_RETURN_PIN_KEY = "warehouse-supplier-return-pin";

const ORGANIZATION_SESSION_KEYS: readonly string[] = [SUPPLIER_RETURN_PIN_KEY];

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
}
