"use client";

import Link from "next/link";
import { addBasePath } from "next/dist/client/add-base-path";
import { useRouter } from "next/navigation";
import type { ComponentProps, MouseEvent } from "react";

import { safeInAppPath } from "@/lib/shell/in-app-path";
import { isAndroidLocalhost, isShellRuntime, navigateBundledShellRoute, toStaticExportHref } from "@/lib/shell/native-bridge";

export type AppLinkProps = Omit<ComponentProps<typeof Link>, "href"> & { href: string };

function isPlainClick(event: MouseEvent<HTMLAnchorElement>): boolean {
  return event.button === 0 && !event.metaKey && !event.ctrlKey && !event.shiftKey && !event.altKey && !event.defaultPrevented;
}

/**
 * A link into the application that moves the way the host needs: the desktop
 * shell loads the built-in page through its own navigation, the Android app
 * pushes the stored form of the route, and a browser uses the router.
 *
 * In the shell the router never uses what it prefetched (every move loads the
 * built-in page whole), so links there prefetch nothing: on the dashboard that
 * was some eighty background loads after every page, on the counter's PC. Nor
 * does the router move the page there, so a link is a plain anchor with the
 * href the router's link would give it: the router's link costs three
 * components and their hooks per link, and a page's frame has some forty.
 * (Hydration matches elements, not components, so a link the export drew with
 * the router's link hydrates as the plain one.)
 */
/** The href a link's anchor carries: the router link's, with the export's base path on an in-app path. */
function anchorHref(href: string): string {
  return /^[a-z][a-z\d+.-]*:/i.test(href) ? href : addBasePath(href);
}

/**
 * In the desktop shell, the attributes of a link's plain anchor (its href and
 * a click that moves through the shell); null elsewhere, where a link needs
 * the router. For lists of links drawn in every page's frame, which need not
 * be a component each.
 */
export function shellAnchorProps(href: string): { href: string; onClick: (event: MouseEvent<HTMLAnchorElement>) => void } | null {
  if (!isShellRuntime()) return null;
  return {
    href: anchorHref(href),
    onClick: (event) => {
      const inAppPath = safeInAppPath(href);
      if (!inAppPath || !isPlainClick(event)) return;
      event.preventDefault();
      navigateBundledShellRoute(inAppPath);
    },
  };
}

export function AppLink({
  href,
  onClick,
  target,
  prefetch,
  replace,
  scroll,
  shallow,
  passHref,
  legacyBehavior,
  locale,
  onNavigate,
  transitionTypes,
  as,
  ...props
}: AppLinkProps) {
  const router = useRouter();
  const shell = isShellRuntime();
  const handleClick = (event: MouseEvent<HTMLAnchorElement>) => {
    onClick?.(event);
    const inAppPath = safeInAppPath(href);
    if (!inAppPath || !isPlainClick(event) || (target && target !== "_self")) return;
    if (isShellRuntime()) {
      event.preventDefault();
      navigateBundledShellRoute(inAppPath);
      return;
    }
    if (isAndroidLocalhost()) {
      event.preventDefault();
      router.push(toStaticExportHref(inAppPath));
    }
  };
  if (shell) return <a href={anchorHref(href)} target={target} onClick={handleClick} {...props} />;
  const routerProps = { replace, scroll, shallow, passHref, legacyBehavior, locale, onNavigate, transitionTypes, as };
  return <Link href={href} target={target} onClick={handleClick} prefetch={prefetch} {...routerProps} {...props} />;
}
