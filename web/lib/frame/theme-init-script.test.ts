import { runInNewContext } from "node:vm";

import { describe, expect, it } from "vitest";

import { THEME_BOOT_SCRIPT, THEME_STORAGE_KEY } from "./theme-init-script";

interface BootConditions {
  stored: string | null;
  systemDark: boolean;
  storageThrows?: boolean;
  noMatchMedia?: boolean;
}

/** Runs the boot script against a minimal page and reports what it did to <html>. */
function bootTheme(conditions: BootConditions): { classes: string[]; colorScheme: string | undefined } {
  const classes: string[] = [];
  const style: { colorScheme?: string } = {};
  const page = {
    document: { documentElement: { classList: { add: (name: string) => classes.push(name) }, style } },
    localStorage: {
      getItem(key: string): string | null {
        if (conditions.storageThrows) throw new Error("storage is disabled");
        return key === THEME_STORAGE_KEY ? conditions.stored : null;
      },
    },
    window: {
      matchMedia: conditions.noMatchMedia
        ? undefined
        : (query: string) => ({ matches: query === "(prefers-color-scheme: dark)" && conditions.systemDark }),
    },
  };
  runInNewContext(THEME_BOOT_SCRIPT, page);
  return { classes, colorScheme: style.colorScheme };
}

describe("THEME_BOOT_SCRIPT", () => {
  it.each([
    { case: "stored dark beats a light system", stored: "dark", systemDark: false, expected: "dark" },
    { case: "stored light beats a dark system", stored: "light", systemDark: true, expected: "light" },
    { case: "no preference follows a dark system", stored: null, systemDark: true, expected: "dark" },
    { case: "no preference follows a light system", stored: null, systemDark: false, expected: "light" },
    { case: "an unknown value means system", stored: "sepia", systemDark: true, expected: "dark" },
  ])("$case", ({ stored, systemDark, expected }) => {
    expect(bootTheme({ stored, systemDark })).toEqual({ classes: [expected], colorScheme: expected });
  });

  it.each([
    { case: "storage that throws", conditions: { stored: "dark", systemDark: true, storageThrows: true } },
    { case: "no colour-scheme query", conditions: { stored: null, systemDark: true, noMatchMedia: true } },
  ])("falls back to light on $case", ({ conditions }) => {
    expect(bootTheme(conditions).classes).toEqual(["light"]);
  });
});
