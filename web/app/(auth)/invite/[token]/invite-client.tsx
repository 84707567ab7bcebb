"use client";

import { useRouter } from "next/navigation";
import { useEffect, useState } from "react";

import { AuthPageShell, StatusLine } from "@/components/auth/auth-page-shell";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { InlineAlert } from "@/components/ui/inline-alert";
import { PageLoading } from "@/components/ui/page-loading";
import { useRouteRecordId } from "@/hooks/use-route-record-id";
import { goToAppRoute, landingHref, loadAppRoute, loginHrefFor, storedBranchKey } from "@/lib/session/auth-navigation";
import { useAuthStore } from "@/lib/session/auth-store";
import { endBrowserSession } from "@/lib/session/browser-auth";
import {
  acceptInvitation,
  enterJoinedOrganization,
  invitationHeading,
  INVITATION_TEXTS,
  isSignedInAsAnother,
  loadInvitation,
  type InvitationLoad,
} from "@/lib/session/invitations";
import { isAndroidLocalhost, isNativeShell } from "@/lib/shell/native-bridge";
import { clearNativeTokens } from "@/lib/session/native-tokens";
import { DEFAULT_HOME_ROUTE } from "@/lib/access/route-guard";
import { resolveLandingRouteFromStore } from "@/lib/session/route-guard-store";

type AcceptState =
  | { kind: "idle" }
  | { kind: "accepting" }
  | { kind: "welcome"; organizationName: string }
  | { kind: "login-required"; message: string }
  | { kind: "failed"; message: string };

export function InviteClient() {
  const router = useRouter();
  const token = useRouteRecordId("token");
  const status = useAuthStore((state) => state.status);
  const userEmail = useAuthStore((state) => state.user?.email ?? null);
  const [load, setLoad] = useState<InvitationLoad | null>(null);
  const [accept, setAccept] = useState<AcceptState>({ kind: "idle" });

  useEffect(() => {
    let current = true;
    void loadInvitation(token).then((result) => {
      if (current) setLoad(result);
    });
    return () => {
      current = false;
    };
  }, [token]);

  if (load === null) return <PageLoading label={INVITATION_TEXTS.loading} />;
  if (load.kind === "failed") {
    return (
      <AuthPageShell title={INVITATION_TEXTS.organizationTitle}>
        <InlineAlert error={load.message} />
      </AuthPageShell>
    );
  }

  const { invitation } = load;
  const heading = invitationHeading(invitation);
  const invitePath = `/invite/${encodeURIComponent(token)}`;
  const loginHref = loginHrefFor(invitePath, { email: invitation.email });
  const registerHref = `/register?${new URLSearchParams({ invite: token, email: invitation.email }).toString()}`;
  const signedIn = status === "authenticated";
  const sessionPending = status === "idle" || status === "loading" || status === "authenticating";

  async function acceptNow(): Promise<void> {
    setAccept({ kind: "accepting" });
    const outcome = await acceptInvitation(token);
    if (outcome.kind === "login-required") return setAccept({ kind: "login-required", message: outcome.message });
    if (outcome.kind === "failed") return setAccept({ kind: "failed", message: outcome.message });
    setAccept({ kind: "welcome", organizationName: outcome.organizationName });
    await enterJoinedOrganization(outcome.organizationId);
    const href = landingHref({
      target: outcome.landingPath,
      fallback: DEFAULT_HOME_ROUTE,
      resolveLanding: resolveLandingRouteFromStore,
      branchKey: storedBranchKey(),
      androidLocalhost: isAndroidLocalhost(),
    });
    goToAppRoute(href, router);
  }

  async function switchAccount(): Promise<void> {
    useAuthStore.getState().logout();
    // The sign-in page would resume a session whose tokens are still stored.
    await clearNativeTokens().catch(() => undefined);
    if (!isNativeShell()) await endBrowserSession();
    loadAppRoute(loginHref);
  }

  function actions() {
    if (accept.kind === "welcome") {
      return (
        <StatusLine>
          {INVITATION_TEXTS.welcome}
          {accept.organizationName}
        </StatusLine>
      );
    }
    if (sessionPending) return <PageLoading className="min-h-0" />;
    if (!signedIn || accept.kind === "login-required") {
      return (
        <>
          {accept.kind === "login-required" ? <InlineAlert warning={accept.message} /> : null}
          <Button asChild className="w-full">
            <AppLink href={loginHref}>{INVITATION_TEXTS.signInToAccept}</AppLink>
          </Button>
          <Button asChild variant="outline" className="w-full">
            <AppLink href={registerHref}>{INVITATION_TEXTS.createAccount}</AppLink>
          </Button>
        </>
      );
    }
    if (isSignedInAsAnother(invitation.email, userEmail)) {
      return (
        <>
          <p className="text-sm">{INVITATION_TEXTS.signedInAs(userEmail ?? "")}</p>
          <Button className="w-full" onClick={() => void switchAccount()}>
            {INVITATION_TEXTS.switchAccount}
          </Button>
        </>
      );
    }
    return (
      <>
        <InlineAlert error={accept.kind === "failed" ? accept.message : null} />
        <Button className="w-full" disabled={accept.kind === "accepting"} onClick={() => void acceptNow()}>
          {accept.kind === "accepting" ? INVITATION_TEXTS.accepting : INVITATION_TEXTS.accept}
        </Button>
      </>
    );
  }

  return (
    <AuthPageShell title={heading.title} description={heading.body}>
      <div className="flex flex-col gap-1 text-sm">
        <p className="font-medium">{invitation.organizationName}</p>
        <p className="text-neutral-600 dark:text-neutral-400">{INVITATION_TEXTS.invitedAs(invitation.email)}</p>
      </div>
      {actions()}
    </AuthPageShell>
  );
}
