"use client";
// The frame's navigation as the palette lists it.
import { useNavigationGroups } from "@/components/app-shell/use-navigation-groups";
import type { PaletteNavigation } from "@/lib/frame/command-palette";

export function usePaletteNavigation(): PaletteNavigation {
  return useNavigationGroups();
}
