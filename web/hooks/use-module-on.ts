"use client";
// Whether a module is on for the active organisation: switched on in its
// enabled modules or in the organisation settings' module flags.
import { useCallback } from "react";

import { isModuleOnAnywhere } from "@/lib/access/module-catalog";
import { useAuthStore } from "@/lib/session/auth-store";

export function useModuleOn(): (key: string) => boolean {
  const enabledModules = useAuthStore((state) => state.enabledModules);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  return useCallback((key: string) => isModuleOnAnywhere(enabledModules, orgSettings, key), [enabledModules, orgSettings]);
}
