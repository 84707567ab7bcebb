"use client";

import { usePathname } from "next/navigation";
import { useEffect } from "react";

import { goToServerPage, needsServerPage } from "@/lib/shell/native-bridge";

/** Pages that only the server can render are opened there. */
export function ServerPageRedirect() {
  const pathname = usePathname();
  useEffect(() => {
    if (pathname && needsServerPage(pathname)) goToServerPage(pathname, window.location.search);
  }, [pathname]);
  return null;
}
