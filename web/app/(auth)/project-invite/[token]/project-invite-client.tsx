"use client";

import { useRouter } from "next/navigation";
import { useEffect, useRef, useState } from "react";

import { AuthPageShell, StatusLine } from "@/components/auth/auth-page-shell";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { InlineAlert } from "@/components/ui/inline-alert";
import { PageLoading } from "@/components/ui/page-loading";
import { useRouteRecordId } from "@/hooks/use-route-record-id";
import { goToAppRoute, landingHref, loginHrefFor, storedBranchKey } from "@/lib/session/auth-navigation";
import { useAuthStore } from "@/lib/session/auth-store";
import { acceptProjectInvite, INVITATION_TEXTS, PROJECT_JOINED_REDIRECT_MS, type ProjectInviteAcceptance } from "@/lib/session/invitations";
import { isAndroidLocalhost } from "@/lib/shell/native-bridge";
import { DEFAULT_HOME_ROUTE } from "@/lib/access/route-guard";
import { resolveLandingRouteFromStore } from "@/lib/session/route-guard-store";

export function ProjectInviteClient() {
  const router = useRouter();
  const token = useRouteRecordId("token");
  const status = useAuthStore((state) => state.status);
  const sessionError = useAuthStore((state) => state.error);
  const [outcome, setOutcome] = useState<ProjectInviteAcceptance | null>(null);
  const started = useRef(false);

  // Accepting needs the session: it starts once the session is known to be there.
  useEffect(() => {
    if (status !== "authenticated" || started.current) return;
    started.current = true;
    void acceptProjectInvite(token).then(setOutcome);
  }, [status, token]);

  useEffect(() => {
    if (outcome?.kind !== "joined") return;
    const timer = setTimeout(() => {
      const href = landingHref({
        target: outcome.redirectTo,
        fallback: DEFAULT_HOME_ROUTE,
        resolveLanding: resolveLandingRouteFromStore,
        branchKey: storedBranchKey(),
        androidLocalhost: isAndroidLocalhost(),
      });
      goToAppRoute(href, router);
    }, PROJECT_JOINED_REDIRECT_MS);
    return () => clearTimeout(timer);
  }, [outcome, router]);

  const loginHref = loginHrefFor(`/project-invite/${encodeURIComponent(token)}`);
  const signedOut = status === "unauthenticated" || outcome?.kind === "login-required";

  let body;
  if (status === "error" && outcome === null) {
    body = <InlineAlert error={sessionError ?? INVITATION_TEXTS.acceptFailed} />;
  } else if (signedOut) {
    body = (
      <>
        <InlineAlert warning={INVITATION_TEXTS.loginRequired} />
        <Button asChild className="w-full">
          <AppLink href={loginHref}>{INVITATION_TEXTS.signInToAccept}</AppLink>
        </Button>
      </>
    );
  } else if (outcome === null) {
    body = <PageLoading className="min-h-0" label={INVITATION_TEXTS.projectJoining} />;
  } else if (outcome.kind === "failed") {
    body = <InlineAlert error={outcome.message} />;
  } else if (outcome.kind === "pending") {
    body = (
      <>
        <StatusLine>{outcome.message}</StatusLine>
        <Button asChild variant="outline" className="w-full">
          <AppLink href={DEFAULT_HOME_ROUTE}>{INVITATION_TEXTS.goToDashboard}</AppLink>
        </Button>
      </>
    );
  } else {
    body = <StatusLine>{outcome.message}</StatusLine>;
  }

  return <AuthPageShell title={INVITATION_TEXTS.projectTitle}>{body}</AuthPageShell>;
}
