"use client";

import { useEffect, useState, type FormEvent } from "react";

import { AuthField, AuthPageShell, StatusLine } from "@/components/auth/auth-page-shell";
import { GoogleSignInButton } from "@/components/auth/google-sign-in-button";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { usePageQuery } from "@/hooks/use-page-query";
import { loginHrefAfterRegistration, register } from "@/lib/session/account-flows";
import { tokenRouteHref } from "@/lib/session/auth-navigation";
import { googleLoginEnabled } from "@/lib/session/google-login";
import { PASSWORD_RULE_HINT } from "@/lib/vocabulary/input-limits";
import { isNativeShell, siteUrl } from "@/lib/shell/native-bridge";
import { GOOGLE_SIGN_IN_TEXTS } from "@/lib/session/native-google-sign-in";
import { emailInputChars, phoneInputChars } from "@/lib/vocabulary/validation";
import { applyWarehouseAppModeFromQuery } from "@/lib/shell/warehouse-app-mode";

const REGISTER_TEXTS = {
  title: "Create your account",
  description: "Set up your wholesale workspace in a few minutes.",
  name: "Full name",
  email: "Email",
  phone: "Phone (optional)",
  password: "Password",
  termsBefore: "I agree to the ",
  terms: "Terms of Service",
  termsBetween: " and ",
  privacy: "Privacy Policy",
  submit: "Create account",
  submitting: "Creating account…",
  goToLogin: "Go to login →",
  hasAccount: "Already have an account?",
  login: "Log in",
  or: "or",
} as const;

/** Google sign-up is offered on this page. */
const GOOGLE_ON_REGISTER = true;

const TERMS_PATH = "/terms";
const PRIVACY_PATH = "/privacy";

/** The site's legal pages: on the site itself in a browser, on the maker's site from the native hosts. */
function legalHref(path: string): string {
  return isNativeShell() ? siteUrl(path) : path;
}

export function RegisterForm() {
  const query = usePageQuery();
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  const [phone, setPhone] = useState("");
  const [password, setPassword] = useState("");
  const [acceptedTerms, setAcceptedTerms] = useState(false);
  const [inviteToken, setInviteToken] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState<string | null>(null);
  const [legal, setLegal] = useState({ terms: TERMS_PATH, privacy: PRIVACY_PATH });

  useEffect(() => {
    if (!query) return;
    applyWarehouseAppModeFromQuery(query);
    setInviteToken(query.get("invite"));
    // Only an address the link carries: what was typed before this ran stays.
    const linkedEmail = query.get("email");
    if (linkedEmail) setEmail(emailInputChars(linkedEmail));
    setLegal({ terms: legalHref(TERMS_PATH), privacy: legalHref(PRIVACY_PATH) });
  }, [query]);

  async function submit(event: FormEvent<HTMLFormElement>): Promise<void> {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setError(null);
    const outcome = await register({ name, email, phone, password, acceptedTerms, inviteToken });
    setBusy(false);
    if (outcome.ok) setDone(outcome.message);
    else setError(outcome.message);
  }

  const loginHref = loginHrefAfterRegistration(email, inviteToken);
  const googleCallback = inviteToken ? tokenRouteHref("/invite", inviteToken) : "/onboarding";

  if (done !== null) {
    return (
      <AuthPageShell title={REGISTER_TEXTS.title}>
        <StatusLine>{done}</StatusLine>
        <Button asChild className="w-full">
          <AppLink href={loginHref}>{REGISTER_TEXTS.goToLogin}</AppLink>
        </Button>
      </AuthPageShell>
    );
  }

  return (
    <AuthPageShell
      title={REGISTER_TEXTS.title}
      description={REGISTER_TEXTS.description}
      footer={
        <>
          {REGISTER_TEXTS.hasAccount}{" "}
          <AppLink href={loginHref} className="font-medium underline underline-offset-4">
            {REGISTER_TEXTS.login}
          </AppLink>
        </>
      }
    >
      <form className="flex flex-col gap-4" onSubmit={(event) => void submit(event)} noValidate>
        <AuthField id="register-name" label={REGISTER_TEXTS.name}>
          <Input id="register-name" name="name" autoComplete="name" value={name} onChange={(event) => setName(event.target.value)} />
        </AuthField>
        <AuthField id="register-email" label={REGISTER_TEXTS.email}>
          <Input
            id="register-email"
            name="email"
            type="email"
            autoComplete="email"
            value={email}
            onChange={(event) => setEmail(emailInputChars(event.target.value))}
          />
        </AuthField>
        <AuthField id="register-phone" label={REGISTER_TEXTS.phone}>
          <Input
            id="register-phone"
            name="phone"
            type="tel"
            autoComplete="tel"
            value={phone}
            onChange={(event) => setPhone(phoneInputChars(event.target.value))}
          />
        </AuthField>
        <AuthField id="register-password" label={REGISTER_TEXTS.password}>
          <Input
            id="register-password"
            name="password"
            type="password"
            autoComplete="new-password"
            value={password}
            onChange={(event) => setPassword(event.target.value)}
          />
          <p className="text-xs text-neutral-500 dark:text-neutral-400">{PASSWORD_RULE_HINT}</p>
        </AuthField>
        <div className="flex items-start gap-2 text-sm">
          <Checkbox
            id="register-terms"
            name="terms"
            checked={acceptedTerms}
            onCheckedChange={(checked) => setAcceptedTerms(checked === true)}
            className="mt-0.5"
          />
          <label htmlFor="register-terms">
            {REGISTER_TEXTS.termsBefore}
            <a href={legal.terms} target="_blank" rel="noopener noreferrer" className="underline underline-offset-4">
              {REGISTER_TEXTS.terms}
            </a>
            {REGISTER_TEXTS.termsBetween}
            <a href={legal.privacy} target="_blank" rel="noopener noreferrer" className="underline underline-offset-4">
              {REGISTER_TEXTS.privacy}
            </a>
          </label>
        </div>
        <InlineAlert error={error} />
        <Button type="submit" disabled={busy} className="w-full">
          {busy ? REGISTER_TEXTS.submitting : REGISTER_TEXTS.submit}
        </Button>
      </form>
      {googleLoginEnabled(GOOGLE_ON_REGISTER) ? (
        <>
          <p className="text-center text-xs text-neutral-500">{REGISTER_TEXTS.or}</p>
          <GoogleSignInButton
            label={GOOGLE_SIGN_IN_TEXTS.buttonSignUp}
            callbackUrl={googleCallback}
            disabled={!acceptedTerms}
            onError={setError}
          />
        </>
      ) : null}
    </AuthPageShell>
  );
}
