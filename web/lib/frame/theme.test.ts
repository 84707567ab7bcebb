// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  cycleTheme,
  getResolvedTheme,
  getThemePreference,
  nextThemePreference,
  subscribeTheme,
  THEME_STORAGE_KEY,
  type ThemePreference,
} from "./theme";

let systemDark = false;
const schemeListeners = new Set<() => void>();

beforeEach(() => {
  systemDark = false;
  schemeListeners.clear();
  localStorage.clear();
  document.documentElement.className = "";
  document.documentElement.style.colorScheme = "";
  vi.stubGlobal("matchMedia", (query: string) => ({
    get matches() {
      return query === "(prefers-color-scheme: dark)" && systemDark;
    },
    addEventListener: (_: string, listener: () => void) => schemeListeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => schemeListeners.delete(listener),
  }));
});

afterEach(() => {
  vi.unstubAllGlobals();
});

function page() {
  return { classes: document.documentElement.className, scheme: document.documentElement.style.colorScheme, stored: localStorage.getItem(THEME_STORAGE_KEY) };
}

describe("theme preference", () => {
  it("cycles light, dark, system, light", () => {
    const seen: ThemePreference[] = ["light"];
    for (let step = 0; step < 3; step += 1) seen.push(nextThemePreference(seen[seen.length - 1]!));
    expect(seen).toEqual(["light", "dark", "system", "light"]);
  });

  it("reads anything but light or dark as system", () => {
    localStorage.setItem(THEME_STORAGE_KEY, "sepia");
    expect(getThemePreference()).toBe("system");
    localStorage.setItem(THEME_STORAGE_KEY, "dark");
    expect(getThemePreference()).toBe("dark");
  });

  it("applies, stores and announces each step; system removes the key and follows the system", () => {
    systemDark = true;
    localStorage.setItem(THEME_STORAGE_KEY, "light");
    document.documentElement.classList.add("light");
    const heard = vi.fn();
    const unsubscribe = subscribeTheme(heard);

    expect(cycleTheme()).toBe("dark");
    expect(page()).toEqual({ classes: "dark", scheme: "dark", stored: "dark" });

    expect(cycleTheme()).toBe("system");
    expect(page()).toEqual({ classes: "dark", scheme: "dark", stored: null });

    systemDark = false;
    for (const listener of schemeListeners) listener();
    expect(getResolvedTheme()).toBe("light");

    expect(cycleTheme()).toBe("light");
    expect(page()).toEqual({ classes: "light", scheme: "light", stored: "light" });
    expect(heard).toHaveBeenCalledTimes(4);

    unsubscribe();
    cycleTheme();
    expect(heard).toHaveBeenCalledTimes(4);
  });

  it("ignores the system scheme while a fixed preference is stored", () => {
    localStorage.setItem(THEME_STORAGE_KEY, "light");
    document.documentElement.classList.add("light");
    const heard = vi.fn();
    subscribeTheme(heard);
    systemDark = true;
    for (const listener of schemeListeners) listener();
    expect(getResolvedTheme()).toBe("light");
    expect(heard).not.toHaveBeenCalled();
  });
});
