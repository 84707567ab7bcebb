// The colour theme: the stored preference ("light", "dark" or "system"), the
// theme the page shows, and the one way to change it. The page's first theme
// is set by the boot script before first paint; everything here runs later
// and keeps the html element, the storage and the listeners in step.
import { THEME_BOOT_SCRIPT, THEME_BOOT_SCRIPT_ID, THEME_STORAGE_KEY } from "./theme-init-script";

export { THEME_BOOT_SCRIPT, THEME_BOOT_SCRIPT_ID, THEME_STORAGE_KEY };

export type ThemePreference = "light" | "dark" | "system";
export type ResolvedTheme = "light" | "dark";

/** What a server render assumes: no stored choice, light page. */
export const serverThemePreference: ThemePreference = "system";
export const serverResolvedTheme: ResolvedTheme = "light";

const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

/** Window event raised after every change made through this module. */
export const THEME_CHANGE_EVENT = "tv-theme-change";

const THEME_CYCLE: Readonly<Record<ThemePreference, ThemePreference>> = {
  light: "dark",
  dark: "system",
  system: "light",
};

/** A stored value as a preference: anything but "light" or "dark" means "system". */
export function parseThemePreference(stored: string | null | undefined): ThemePreference {
  return stored === "light" || stored === "dark" ? stored : "system";
}

export function nextThemePreference(current: ThemePreference): ThemePreference {
  return THEME_CYCLE[current];
}

export function resolveTheme(preference: ThemePreference, systemPrefersDark: boolean): ResolvedTheme {
  if (preference === "system") return systemPrefersDark ? "dark" : "light";
  return preference;
}

function systemPrefersDark(): boolean {
  try {
    return typeof window !== "undefined" && window.matchMedia(DARK_SCHEME_QUERY).matches;
  } catch {
    return false;
  }
}

export function getThemePreference(): ThemePreference {
  try {
    return typeof localStorage === "undefined" ? serverThemePreference : parseThemePreference(localStorage.getItem(THEME_STORAGE_KEY));
  } catch {
    return serverThemePreference;
  }
}

export function getResolvedTheme(): ResolvedTheme {
  if (typeof document === "undefined") return serverResolvedTheme;
  return document.documentElement.classList.contains("dark") ? "dark" : "light";
}

function paintTheme(theme: ResolvedTheme): void {
  const root = document.documentElement;
  root.classList.remove(theme === "dark" ? "light" : "dark");
  root.classList.add(theme);
  root.style.colorScheme = theme;
}

/** Shows the preference on the page, stores it ("system" removes the key) and tells the listeners. */
export function applyThemePreference(preference: ThemePreference): void {
  if (typeof document === "undefined") return;
  paintTheme(resolveTheme(preference, systemPrefersDark()));
  try {
    if (preference === "system") localStorage.removeItem(THEME_STORAGE_KEY);
    else localStorage.setItem(THEME_STORAGE_KEY, preference);
  } catch {
    // Storage refused: the page still shows the choice until it reloads.
  }
  window.dispatchEvent(new Event(THEME_CHANGE_EVENT));
}

/** light -> dark -> system -> light; applies the new preference and returns it. */
export function cycleTheme(): ThemePreference {
  const next = nextThemePreference(getThemePreference());
  applyThemePreference(next);
  return next;
}

/**
 * Calls back on every change of preference or shown theme: changes made here,
 * changes made in another tab, and, while the preference is "system", changes
 * of the system's colour scheme (which are painted first). Answers the
 * unsubscribe function.
 */
export function subscribeTheme(callback: () => void): () => void {
  if (typeof window === "undefined") return () => undefined;
  const onStorage = (event: StorageEvent) => {
    if (event.key !== THEME_STORAGE_KEY && event.key !== null) return;
    paintTheme(resolveTheme(getThemePreference(), systemPrefersDark()));
    callback();
  };
  const onSystemChange = () => {
    if (getThemePreference() !== "system") return;
    paintTheme(systemPrefersDark() ? "dark" : "light");
    callback();
  };
  let schemeQuery: MediaQueryList | null = null;
  try {
    schemeQuery = window.matchMedia(DARK_SCHEME_QUERY);
  } catch {
    schemeQuery = null;
  }
  window.addEventListener(THEME_CHANGE_EVENT, callback);
  window.addEventListener("storage", onStorage);
  schemeQuery?.addEventListener("change", onSystemChange);
  return () => {
    window.removeEventListener(THEME_CHANGE_EVENT, callback);
    window.removeEventListener("storage", onStorage);
    schemeQuery?.removeEventListener("change", onSystemChange);
  };
}
