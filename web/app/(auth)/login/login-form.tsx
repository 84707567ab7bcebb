"use client";

import { useRouter } from "next/navigation";
import { useEffect, useRef, useState, type FormEvent } from "react";

import { isAuthHandoff, useAuthStore } from "@/lib/auth-store";
import { isNativeShell, navigateBundledShellRoute } from "@/lib/native-bridge";
import { loadNativeTokens } from "@/lib/native-tokens";
import { canStartOffline, offlineTicketStatus } from "@/lib/offline-session";

import { landingTarget, signInWithCode, signInWithPassword, SIGN_IN_TEXTS, type SignInOutcome } from "./sign-in-flow";

const FORM_LABELS = {
  title: "Sign in",
  email: "Email",
  password: "Password",
  submit: "Sign in",
  submitting: "Signing in…",
  verify: "Verify",
} as const;

function callbackUrlFromPage(): string | null {
  if (typeof window === "undefined") return null;
  return new URLSearchParams(window.location.search).get("callbackUrl");
}

/** Whether the page may start the session on its own: a stored session or one that can start offline. */
async function hasSessionToResume(): Promise<boolean> {
  if (!isNativeShell()) return true;
  if (canStartOffline()) return true;
  return (await loadNativeTokens()) !== null;
}

export function LoginForm() {
  const router = useRouter();
  const status = useAuthStore((state) => state.status);
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [mfaToken, setMfaToken] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const resumeStarted = useRef(false);

  function goToTarget(): void {
    const target = landingTarget(callbackUrlFromPage());
    if (!navigateBundledShellRoute(target)) router.replace(target);
  }

  // A session that is already there (stored tokens, an offline start, a
  // sign-in being handed over) goes straight on to the workspace.
  useEffect(() => {
    if (resumeStarted.current) return;
    resumeStarted.current = true;
    if (isNativeShell() && offlineTicketStatus() === "expired") setNotice(SIGN_IN_TEXTS.offlineAccessExpired);
    void (async () => {
      const store = useAuthStore;
      if (store.getState().status === "authenticating") return;
      if (!isAuthHandoff() && !(await hasSessionToResume())) return;
      await store.getState().bootstrap();
      const state = store.getState();
      if (state.status === "authenticated" && (state.sessionVerified || canStartOffline())) goToTarget();
    })();
    // Once per page; the store's bootstrap is single-flight anyway.
  }, []);

  function settle(outcome: SignInOutcome): void {
    setBusy(false);
    switch (outcome.kind) {
      case "signed-in":
        goToTarget();
        return;
      case "code-step":
        setMfaToken(outcome.mfaToken);
        setError(null);
        return;
      case "password-step":
        setMfaToken(null);
        setCode("");
        setError(outcome.message);
        return;
      case "failed":
        setError(outcome.message);
        return;
    }
  }

  function submit(event: FormEvent<HTMLFormElement>): void {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setError(null);
    const outcome = mfaToken === null ? signInWithPassword(email, password) : signInWithCode(mfaToken, code);
    void outcome.then(settle);
  }

  if (status === "authenticating" && isNativeShell()) {
    return (
      <main className="mx-auto max-w-sm px-6 py-16 text-center" aria-busy="true">
        <h1 className="text-xl font-semibold">{SIGN_IN_TEXTS.signingInTitle}</h1>
        <p className="mt-2 text-sm text-neutral-600 dark:text-neutral-400">{SIGN_IN_TEXTS.signingInBody}</p>
      </main>
    );
  }

  const fieldClass =
    "mt-1 w-full rounded-md border border-neutral-300 bg-white px-3 py-2 text-sm dark:border-neutral-700 dark:bg-neutral-900";

  return (
    <main className="mx-auto max-w-sm px-6 py-16">
      <h1 className="text-2xl font-semibold tracking-tight">{FORM_LABELS.title}</h1>
      <p className="mt-1 text-sm text-neutral-600 dark:text-neutral-400">{SIGN_IN_TEXTS.subtitle}</p>
      {notice ? (
        <p role="status" className="mt-4 text-sm text-amber-700 dark:text-amber-400">
          {notice}
        </p>
      ) : null}
      <form className="mt-6 space-y-4" onSubmit={submit} noValidate>
        {mfaToken === null ? (
          <>
            <label className="block text-sm font-medium">
              {FORM_LABELS.email}
              <input
                name="email"
                type="email"
                autoComplete="username"
                className={fieldClass}
                value={email}
                onChange={(event) => setEmail(event.target.value)}
              />
            </label>
            <label className="block text-sm font-medium">
              {FORM_LABELS.password}
              <input
                name="password"
                type="password"
                autoComplete="current-password"
                className={fieldClass}
                value={password}
                onChange={(event) => setPassword(event.target.value)}
              />
            </label>
          </>
        ) : (
          <label className="block text-sm font-medium">
            {SIGN_IN_TEXTS.codeTitle}
            <span className="block text-xs font-normal text-neutral-600 dark:text-neutral-400">{SIGN_IN_TEXTS.codePrompt}</span>
            <input
              name="totpCode"
              inputMode="numeric"
              autoComplete="one-time-code"
              placeholder={SIGN_IN_TEXTS.codePlaceholder}
              className={fieldClass}
              value={code}
              onChange={(event) => setCode(event.target.value)}
            />
          </label>
        )}
        {error ? (
          <p role="alert" className="text-sm text-red-700 dark:text-red-400">
            {error}
          </p>
        ) : null}
        <button
          type="submit"
          disabled={busy}
          className="w-full rounded-md bg-neutral-900 px-3 py-2 text-sm font-medium text-white disabled:opacity-60 dark:bg-neutral-100 dark:text-neutral-900"
        >
          {busy ? FORM_LABELS.submitting : mfaToken === null ? FORM_LABELS.submit : FORM_LABELS.verify}
        </button>
        {mfaToken !== null ? (
          <button
            type="button"
            className="w-full text-sm underline"
            onClick={() => {
              setMfaToken(null);
              setCode("");
              setError(null);
            }}
          >
            {SIGN_IN_TEXTS.backToPassword}
          </button>
        ) : null}
      </form>
    </main>
  );
}
