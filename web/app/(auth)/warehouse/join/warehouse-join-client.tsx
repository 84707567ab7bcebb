"use client";

import { useRouter } from "next/navigation";
import { useEffect, useRef, useState, type FormEvent } from "react";

import { AuthField, AuthPageShell } from "@/components/auth/auth-page-shell";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { PageLoading } from "@/components/ui/page-loading";
import { goToAppRoute, landingHref, storedBranchKey } from "@/lib/session/auth-navigation";
import { useAuthStore } from "@/lib/session/auth-store";
import type { FormAlert } from "@/lib/api/form-alert";
import { isAndroidLocalhost } from "@/lib/shell/native-bridge";
import { resolveLandingRouteFromStore } from "@/lib/session/route-guard-store";
import { applyWarehouseAppModeFromQuery, setWarehouseAppMode } from "@/lib/shell/warehouse-app-mode";
import {
  joinCodeInput,
  joinWarehouse,
  WAREHOUSE_HOME,
  WAREHOUSE_JOIN_LINKS,
  WAREHOUSE_JOIN_TEXTS,
} from "@/lib/session/warehouse-join";

export function WarehouseJoinClient() {
  const router = useRouter();
  const status = useAuthStore((state) => state.status);
  const initialized = useAuthStore((state) => state.initialized);
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const email = useAuthStore((state) => state.user?.email ?? "");
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [alert, setAlert] = useState<FormAlert | null>(null);
  const opened = useRef(false);

  function openWarehouse(target: string): void {
    const href = landingHref({
      target,
      fallback: WAREHOUSE_HOME,
      resolveLanding: resolveLandingRouteFromStore,
      branchKey: storedBranchKey(),
      androidLocalhost: isAndroidLocalhost(),
    });
    goToAppRoute(href, router);
  }

  useEffect(() => {
    applyWarehouseAppModeFromQuery(window.location.search);
    setWarehouseAppMode(true);
    if (!useAuthStore.getState().initialized) void useAuthStore.getState().bootstrap();
  }, []);

  const signedInWithOrganization = status === "authenticated" && organizationId !== null;

  useEffect(() => {
    if (!signedInWithOrganization || opened.current || busy) return;
    opened.current = true;
    openWarehouse(WAREHOUSE_HOME);
    // Opening is decided by the session alone; the router is stable.
  }, [signedInWithOrganization, busy]);

  async function submit(event: FormEvent<HTMLFormElement>): Promise<void> {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setAlert(null);
    const outcome = await joinWarehouse(code);
    if (outcome.kind === "refused") {
      setBusy(false);
      setAlert(outcome.alert);
      return;
    }
    opened.current = true;
    openWarehouse(outcome.landingPath);
  }

  if (!initialized || status === "loading" || status === "authenticating" || status === "idle") {
    return <PageLoading label={WAREHOUSE_JOIN_TEXTS.loading} />;
  }
  if (signedInWithOrganization && !busy) return <PageLoading label={WAREHOUSE_JOIN_TEXTS.opening} />;

  if (status !== "authenticated") {
    return (
      <AuthPageShell title={WAREHOUSE_JOIN_TEXTS.signedOutTitle} description={WAREHOUSE_JOIN_TEXTS.signedOutBody}>
        <Button asChild className="w-full">
          <AppLink href={WAREHOUSE_JOIN_LINKS.register}>{WAREHOUSE_JOIN_TEXTS.createAccount}</AppLink>
        </Button>
        <Button asChild variant="outline" className="w-full">
          <AppLink href={WAREHOUSE_JOIN_LINKS.login}>{WAREHOUSE_JOIN_TEXTS.signIn}</AppLink>
        </Button>
      </AuthPageShell>
    );
  }

  return (
    <AuthPageShell
      title={WAREHOUSE_JOIN_TEXTS.title}
      description={WAREHOUSE_JOIN_TEXTS.body(email)}
      footer={
        <>
          {WAREHOUSE_JOIN_TEXTS.footerJoined}{" "}
          <AppLink href={WAREHOUSE_JOIN_LINKS.warehouse} className="underline underline-offset-4">
            {WAREHOUSE_JOIN_TEXTS.openWarehouse}
          </AppLink>
          {" · "}
          {WAREHOUSE_JOIN_TEXTS.footerNew}{" "}
          <AppLink href={WAREHOUSE_JOIN_LINKS.newOrganization} className="underline underline-offset-4">
            {WAREHOUSE_JOIN_TEXTS.createOrganization}
          </AppLink>
        </>
      }
    >
      <form className="flex flex-col gap-4" onSubmit={(event) => void submit(event)} noValidate>
        <AuthField id="warehouse-code" label={WAREHOUSE_JOIN_TEXTS.codeLabel}>
          <Input
            id="warehouse-code"
            name="code"
            autoComplete="off"
            autoCapitalize="characters"
            spellCheck={false}
            placeholder={WAREHOUSE_JOIN_TEXTS.codePlaceholder}
            value={code}
            onChange={(event) => setCode(joinCodeInput(event.target.value))}
          />
        </AuthField>
        <InlineAlert warning={alert?.kind === "warning" ? alert.message : null} error={alert?.kind === "error" ? alert.message : null} />
        <Button type="submit" disabled={busy} className="w-full">
          {busy ? WAREHOUSE_JOIN_TEXTS.submitting : WAREHOUSE_JOIN_TEXTS.submit}
        </Button>
      </form>
    </AuthPageShell>
  );
}
