"use client";

import { useCallback, useEffect, useState } from "react";

import { isUnbranchedShopRoute, UnbranchedShopRedirect } from "@/components/shop/unbranched-shop-redirect";

import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { dropPageCarry } from "@/lib/api/page-carry";
import { useAuthStore } from "@/lib/session/auth-store";
import { homeRouteFor, routeGuardStateFromSession } from "@/lib/access/route-guard";
import { shopHref } from "@/lib/shell/shop-branch";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";

import { useReplaceRoute } from "./use-app-route";
import { usePageRoute } from "./use-page-route";

export const STATUS_PAGE_TEXTS = {
  errorTitle: "Something went wrong",
  errorFallback: "This page failed to load. Please try again.",
  tryAgain: "Try again",
  unavailableTitle: "This page is not available",
  unavailableBody: "Your login does not include this screen, or the link is outdated.",
  goToWorkspace: "Go to my workspace",
  openHome: "Open home",
  notFoundTitle: "Page not found",
  login: "Login",
  home: "Home",
} as const;

const LOGIN_ROUTE = "/login";

/**
 * The signed-in pages' error screen; "Try again" renders the page anew from
 * what the server and the device answer now: what earlier pages carried may
 * be what broke it, so it is dropped first.
 */
export function AppErrorView({ error, reset }: { error: Error & { digest?: string }; reset: () => void }) {
  const message = error.message?.trim() || STATUS_PAGE_TEXTS.errorFallback;
  return (
    <main role="alert" className="mx-auto flex max-w-md flex-col gap-3 px-6 py-16">
      <h1 className="text-xl font-semibold">{STATUS_PAGE_TEXTS.errorTitle}</h1>
      <p className="text-sm text-neutral-600 dark:text-neutral-400">{message}</p>
      <div>
        <Button
          onClick={() => {
            dropPageCarry();
            reset();
          }}
        >
          {STATUS_PAGE_TEXTS.tryAgain}
        </Button>
      </div>
    </main>
  );
}

/** An unbranched shop address is put under its branch first; the view only shows when that fails. */
function useUnbranchedShopGate(): { redirecting: boolean; giveUp: () => void } {
  const route = usePageRoute();
  const [givenUp, setGivenUp] = useState(false);
  const giveUp = useCallback(() => setGivenUp(true), []);
  return { redirecting: isUnbranchedShopRoute(route) && !givenUp, giveUp };
}

/** A signed-in page that does not exist for this login: a signed-in user goes home at once. */
export function AppNotFoundView() {
  const { redirecting, giveUp } = useUnbranchedShopGate();
  if (redirecting) return <UnbranchedShopRedirect onGiveUp={giveUp} />;
  return <AppNotFoundHome />;
}

function AppNotFoundHome() {
  const status = useAuthStore((state) => state.status);
  const { branchKey } = useShopBranchKey();
  const replace = useReplaceRoute();
  const [target, setTarget] = useState(LOGIN_ROUTE);
  const signedIn = status === "authenticated";

  useEffect(() => {
    if (!signedIn) {
      setTarget(LOGIN_ROUTE);
      return;
    }
    const home = shopHref(homeRouteFor(routeGuardStateFromSession(useAuthStore.getState())), branchKey);
    setTarget(home);
    replace(home);
  }, [signedIn, branchKey, replace]);

  return (
    <main className="mx-auto flex max-w-md flex-col gap-3 px-6 py-16">
      <h1 className="text-xl font-semibold">{STATUS_PAGE_TEXTS.unavailableTitle}</h1>
      <p className="text-sm text-neutral-600 dark:text-neutral-400">{STATUS_PAGE_TEXTS.unavailableBody}</p>
      <div className="flex gap-2">
        <Button asChild>
          <AppLink href={target}>{STATUS_PAGE_TEXTS.goToWorkspace}</AppLink>
        </Button>
        <Button asChild variant="outline">
          <AppLink href="/">{STATUS_PAGE_TEXTS.openHome}</AppLink>
        </Button>
      </div>
    </main>
  );
}

/** The application-wide page for addresses that lead nowhere. */
export function PageNotFoundView() {
  const { redirecting, giveUp } = useUnbranchedShopGate();
  if (redirecting) return <UnbranchedShopRedirect onGiveUp={giveUp} />;
  return (
    <main className="mx-auto flex max-w-md flex-col gap-3 px-6 py-16">
      <h1 className="text-xl font-semibold">{STATUS_PAGE_TEXTS.notFoundTitle}</h1>
      <div className="flex gap-4 text-sm">
        <AppLink href={LOGIN_ROUTE} className="underline underline-offset-4">
          {STATUS_PAGE_TEXTS.login}
        </AppLink>
        <AppLink href="/" className="underline underline-offset-4">
          {STATUS_PAGE_TEXTS.home}
        </AppLink>
      </div>
    </main>
  );
}
