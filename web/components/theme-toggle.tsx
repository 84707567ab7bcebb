"use client";

import { Monitor, Moon, Sun } from "lucide-react";
import { useSyncExternalStore } from "react";

import { Button } from "@/components/ui/button";
import { drawIcon } from "@/components/ui/plain-icon";
import { cycleTheme, getThemePreference, serverThemePreference, subscribeTheme, type ThemePreference } from "@/lib/frame/theme";

const THEME_TEXTS = {
  modes: { light: "Light", dark: "Dark", system: "System" } satisfies Record<ThemePreference, string>,
  aria: (mode: string) => `Appearance: ${mode}. Click for next`,
  appearance: "Appearance",
} as const;

const MODE_ICONS = { light: Sun, dark: Moon, system: Monitor } as const;

/** One click moves light -> dark -> system -> light. */
export function ThemeToggle({ variant = "icon", className }: { variant?: "icon" | "button"; className?: string }) {
  const preference = useSyncExternalStore(subscribeTheme, getThemePreference, () => serverThemePreference);
  const mode = THEME_TEXTS.modes[preference];
  const Icon = MODE_ICONS[preference];
  if (variant === "button") {
    return (
      <Button variant="outline" className={className} aria-label={THEME_TEXTS.aria(mode)} onClick={() => cycleTheme()}>
        {drawIcon(Icon)}
        {THEME_TEXTS.appearance}
        <span className="text-neutral-500">{mode}</span>
      </Button>
    );
  }
  return (
    <Button variant="ghost" size="icon" className={className} aria-label={THEME_TEXTS.aria(mode)} title={mode} onClick={() => cycleTheme()}>
      {drawIcon(Icon)}
    </Button>
  );
}
