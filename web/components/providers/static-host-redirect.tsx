"use client";

import { useEffect } from "react";

import { isStaticExportHost, navigateBundledPath } from "@/lib/shell/native-bridge";
import { currentStaticHostRedirectTarget } from "@/lib/shell/static-export-fetch";

/** Brings the desktop shell back to its built-in pages when its window ended up on a server page. */
export function StaticHostRedirect() {
  useEffect(() => {
    const target = currentStaticHostRedirectTarget(isStaticExportHost());
    if (target) void navigateBundledPath(target.path, target.query);
  }, []);
  return null;
}
