// Local storage that never throws: storage can be missing (server render),
// disabled or full, and every caller then simply goes on without it.

/** This window's session storage, or null where there is none (server render) or it is refused. */
export function windowSessionStorage(): Storage | null {
  try {
    return typeof sessionStorage === "undefined" ? null : sessionStorage;
  } catch {
    return null;
  }
}

export function readLocal(key: string): string | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Stores `value`, or removes the key for null; a refusal is silently dropped. */
export function writeLocal(key: string, value: string | null): void {
  try {
    if (typeof localStorage === "undefined") return;
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // Not kept: the caller's memory copy or default serves instead.
  }
}
