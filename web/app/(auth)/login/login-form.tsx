"use client";

import { useRouter } from "next/navigation";
import { useEffect, useRef, useState, type FormEvent } from "react";

import { AuthField, AuthPageShell, StatusLine } from "@/components/auth/auth-page-shell";
import { GoogleSignInButton } from "@/components/auth/google-sign-in-button";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { goToAppRoute, landingHref, storedBranchKey } from "@/lib/session/auth-navigation";
import { isAuthHandoff, useAuthStore } from "@/lib/session/auth-store";
import { cookieSignIn } from "@/lib/session/browser-auth";
import { googleLoginEnabled } from "@/lib/session/google-login";
import { emailInputChars } from "@/lib/vocabulary/validation";
import {
  addressWithoutPassword,
  LOGIN_PAGE_TEXTS,
  loginQueryAlert,
  loginTitle,
  registerHrefFromLogin,
  type LoginAlert,
} from "@/lib/session/login-page";
import { MAKER_HOST_NAMES, isAndroidLocalhost, isNativeShell, siteUrl } from "@/lib/shell/native-bridge";
import { OAUTH_NOTICE_EVENT, takeOAuthNotice, GOOGLE_SIGN_IN_TEXTS } from "@/lib/session/native-google-sign-in";
import { loadNativeTokens } from "@/lib/session/native-tokens";
import { canStartOffline, offlineTicketStatus } from "@/lib/offline/session/offline-session";
import { resolveLandingRouteFromStore } from "@/lib/session/route-guard-store";
import { endSessionResume } from "@/lib/session/login-resume";
import { landingTarget, signInWithCode, signInWithPassword, SIGN_IN_TEXTS, type SignInOutcome } from "@/lib/session/sign-in-flow";
import { applyWarehouseAppModeFromQuery } from "@/lib/shell/warehouse-app-mode";

/** Google sign-in is offered on this page. */
const GOOGLE_ON_LOGIN = true;

interface PageQuery {
  search: URLSearchParams;
  callbackUrl: string | null;
}

function readPageQuery(): PageQuery {
  const search = new URLSearchParams(typeof window === "undefined" ? "" : window.location.search);
  return { search, callbackUrl: search.get("callbackUrl") };
}

/** Whether the page may start the session on its own: a stored session or one that can start offline. */
async function hasSessionToResume(): Promise<boolean> {
  if (!isNativeShell()) return true;
  if (canStartOffline()) return true;
  return (await loadNativeTokens()) !== null;
}

function currentSite() {
  const origin = siteUrl("");
  let host = origin;
  try {
    host = new URL(origin).host;
  } catch {
    // The origin as given names the site well enough.
  }
  return { origin, host, makerDomain: MAKER_HOST_NAMES[0] ?? host };
}

export function LoginForm() {
  const router = useRouter();
  const status = useAuthStore((state) => state.status);
  const [callbackUrl, setCallbackUrl] = useState<string | null>(null);
  const [warehouseMode, setWarehouseMode] = useState(false);
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [mfaToken, setMfaToken] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [alert, setAlert] = useState<LoginAlert | null>(null);
  const [native, setNative] = useState(false);
  const started = useRef(false);

  function goToTarget(): void {
    const query = readPageQuery();
    const href = landingHref({
      target: landingTarget(query.callbackUrl),
      fallback: landingTarget(null),
      resolveLanding: resolveLandingRouteFromStore,
      branchKey: storedBranchKey(),
      androidLocalhost: isAndroidLocalhost(),
    });
    goToAppRoute(href, router);
  }

  // Once per page: tidy the address, show what it says, and let a session
  // that is already there (stored tokens, an offline start, a sign-in being
  // handed over) go straight on to the workspace.
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const cleaned = addressWithoutPassword(window.location.href);
    if (cleaned !== null) window.history.replaceState(window.history.state, "", cleaned);
    const query = readPageQuery();
    setCallbackUrl(query.callbackUrl);
    // Only an address the link carries: this runs after the first paint, and
    // what was typed by then stays.
    const linkedEmail = query.search.get("email");
    if (linkedEmail) setEmail(emailInputChars(linkedEmail));
    setWarehouseMode(applyWarehouseAppModeFromQuery(query.search));
    setNative(isNativeShell());

    let shown = loginQueryAlert(query.search, currentSite());
    if (isNativeShell() && offlineTicketStatus() === "expired") shown = { kind: "warning", message: SIGN_IN_TEXTS.offlineAccessExpired };
    const notice = takeOAuthNotice();
    if (notice) shown = { kind: "warning", message: notice };
    setAlert(shown);

    // The form stays hidden (see login-resume) only while a stored session may
    // still take the page on; whatever else happens shows it.
    void (async () => {
      const store = useAuthStore;
      if (store.getState().status === "authenticating") return endSessionResume();
      if (!isAuthHandoff() && !(await hasSessionToResume())) return endSessionResume();
      await store.getState().bootstrap();
      const state = store.getState();
      if (state.status === "authenticated" && (state.sessionVerified || canStartOffline())) goToTarget();
      else endSessionResume();
    })().catch(endSessionResume);
    return endSessionResume;
    // Once per page; the store's bootstrap is single-flight anyway.
  }, []);

  useEffect(() => {
    const onNotice = () => {
      const notice = takeOAuthNotice();
      if (notice) setAlert({ kind: "warning", message: notice });
    };
    window.addEventListener(OAUTH_NOTICE_EVENT, onNotice);
    return () => window.removeEventListener(OAUTH_NOTICE_EVENT, onNotice);
  }, []);

  function settle(outcome: SignInOutcome): void {
    setBusy(false);
    switch (outcome.kind) {
      case "signed-in":
        goToTarget();
        return;
      case "code-step":
        setMfaToken(outcome.mfaToken);
        setCode("");
        setAlert(null);
        return;
      case "password-step":
        setMfaToken(null);
        setCode("");
        setAlert({ kind: "error", message: outcome.message });
        return;
      case "failed":
        setAlert({ kind: "error", message: outcome.message });
        return;
    }
  }

  function submit(event: FormEvent<HTMLFormElement>): void {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setAlert(null);
    const outcome =
      mfaToken === null ? signInWithPassword(email, password, cookieSignIn) : signInWithCode(mfaToken, code, cookieSignIn);
    void outcome.then(settle);
  }

  function backToPassword(): void {
    setMfaToken(null);
    setCode("");
    setAlert(null);
  }

  // In a native host the signing-in screen of the session gate stands in for
  // the form while the sign-in completes.
  if (native && status === "authenticating") return <main aria-busy="true" className="min-h-dvh" />;

  const codeStep = mfaToken !== null;
  const submitLabel = busy
    ? codeStep
      ? LOGIN_PAGE_TEXTS.verifying
      : LOGIN_PAGE_TEXTS.submitting
    : codeStep
      ? LOGIN_PAGE_TEXTS.verify
      : LOGIN_PAGE_TEXTS.submit;

  return (
    // Hidden, before its first paint, while a stored session may take the page on (login-resume).
    <div data-login-page className="contents">
      <AuthPageShell
        title={loginTitle(warehouseMode)}
        description={LOGIN_PAGE_TEXTS.subtitle}
        footer={
          <>
            {LOGIN_PAGE_TEXTS.noAccount}{" "}
            <AppLink href={registerHrefFromLogin(callbackUrl, email)} className="font-medium underline underline-offset-4">
              {LOGIN_PAGE_TEXTS.register}
            </AppLink>
          </>
        }
      >
        {alert?.kind === "notice" ? <StatusLine>{alert.message}</StatusLine> : null}
        <form className="flex flex-col gap-4" onSubmit={submit} noValidate>
          {codeStep ? (
            <AuthField id="login-code" label={SIGN_IN_TEXTS.codeTitle}>
              <p className="text-xs text-neutral-600 dark:text-neutral-400">{SIGN_IN_TEXTS.codePrompt}</p>
              <Input
                id="login-code"
                name="totpCode"
                inputMode="numeric"
                autoComplete="one-time-code"
                autoFocus
                placeholder={SIGN_IN_TEXTS.codePlaceholder}
                value={code}
                onChange={(event) => setCode(event.target.value)}
              />
            </AuthField>
          ) : (
            <>
              <AuthField id="login-email" label={LOGIN_PAGE_TEXTS.email}>
                <Input
                  id="login-email"
                  name="email"
                  type="email"
                  autoComplete="username"
                  value={email}
                  onChange={(event) => setEmail(emailInputChars(event.target.value))}
                />
              </AuthField>
              <AuthField id="login-password" label={LOGIN_PAGE_TEXTS.password}>
                <Input
                  id="login-password"
                  name="password"
                  type="password"
                  autoComplete="current-password"
                  value={password}
                  onChange={(event) => setPassword(event.target.value)}
                />
              </AuthField>
              <AppLink href="/forgot-password" className="self-end text-xs underline underline-offset-4">
                {LOGIN_PAGE_TEXTS.forgotPassword}
              </AppLink>
            </>
          )}
          <InlineAlert warning={alert?.kind === "warning" ? alert.message : null} error={alert?.kind === "error" ? alert.message : null} />
          <Button type="submit" disabled={busy} className="w-full">
            {submitLabel}
          </Button>
          {codeStep ? (
            <Button variant="link" onClick={backToPassword}>
              {SIGN_IN_TEXTS.backToPassword}
            </Button>
          ) : null}
        </form>
        {!codeStep && googleLoginEnabled(GOOGLE_ON_LOGIN) ? (
          <>
            <p className="text-center text-xs text-neutral-500">{LOGIN_PAGE_TEXTS.or}</p>
            <GoogleSignInButton
              label={GOOGLE_SIGN_IN_TEXTS.buttonSignIn}
              callbackUrl={landingTarget(callbackUrl, warehouseMode)}
              onError={(message) => setAlert({ kind: "error", message })}
            />
          </>
        ) : null}
      </AuthPageShell>
    </div>
  );
}
