"use client";

import { usePathname } from "next/navigation";

import { pageRoute } from "@/lib/shell/page-path";

/**
 * The route of the page being shown. In the desktop shell the router reports
 * the page's file ("/dashboard/index.html"); the frame's rules want the route.
 */
export function usePageRoute(): string {
  return pageRoute(usePathname() ?? "/");
}
