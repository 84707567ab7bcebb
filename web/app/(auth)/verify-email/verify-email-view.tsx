"use client";

import { useEffect, useRef, useState, type FormEvent } from "react";

import { AuthField, AuthPageShell, StatusLine } from "@/components/auth/auth-page-shell";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { PageLoading } from "@/components/ui/page-loading";
import { usePageQuery } from "@/hooks/use-page-query";
import { resendVerification, verifyEmail, type AccountOutcome } from "@/lib/session/account-flows";
import { emailInputChars } from "@/lib/vocabulary/validation";

const VERIFY_TEXTS = {
  title: "Verify your email",
  verifying: "Verifying your email…",
  noToken: "Open the link from your verification email, or request a new one below.",
  login: "Go to login",
  email: "Email",
  resend: "Resend verification email",
  resending: "Sending…",
} as const;

export function VerifyEmailView() {
  const query = usePageQuery();
  const [verification, setVerification] = useState<AccountOutcome | null>(null);
  const [email, setEmail] = useState("");
  const [busy, setBusy] = useState(false);
  const [resent, setResent] = useState<AccountOutcome | null>(null);
  const started = useRef(false);

  const token = (query?.get("token") ?? "").trim();

  useEffect(() => {
    if (!query || started.current) return;
    started.current = true;
    // Only an address the link carries: what was typed before this ran stays.
    const linkedEmail = query.get("email");
    if (linkedEmail) setEmail(emailInputChars(linkedEmail));
    if (token !== "") void verifyEmail(token).then(setVerification);
  }, [query, token]);

  async function resend(event: FormEvent<HTMLFormElement>): Promise<void> {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setResent(await resendVerification(email));
    setBusy(false);
  }

  if (query === null || (token !== "" && verification === null)) return <PageLoading label={VERIFY_TEXTS.verifying} />;

  return (
    <AuthPageShell title={VERIFY_TEXTS.title}>
      {verification?.ok ? (
        <>
          <StatusLine>{verification.message}</StatusLine>
          <Button asChild className="w-full">
            <AppLink href="/login">{VERIFY_TEXTS.login}</AppLink>
          </Button>
        </>
      ) : (
        <>
          {verification ? <InlineAlert error={verification.message} /> : <p className="text-sm">{VERIFY_TEXTS.noToken}</p>}
          <form className="flex flex-col gap-3" onSubmit={(event) => void resend(event)} noValidate>
            <AuthField id="verify-email" label={VERIFY_TEXTS.email}>
              <Input
                id="verify-email"
                name="email"
                type="email"
                autoComplete="email"
                value={email}
                onChange={(event) => setEmail(emailInputChars(event.target.value))}
              />
            </AuthField>
            {resent?.ok ? <StatusLine>{resent.message}</StatusLine> : <InlineAlert error={resent?.message ?? null} />}
            <Button type="submit" variant="outline" disabled={busy} className="w-full">
              {busy ? VERIFY_TEXTS.resending : VERIFY_TEXTS.resend}
            </Button>
          </form>
        </>
      )}
    </AuthPageShell>
  );
}
