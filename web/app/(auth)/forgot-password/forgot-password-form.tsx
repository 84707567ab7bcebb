"use client";

import { useEffect, useState, type FormEvent } from "react";

import { AuthField, AuthPageShell, StatusLine } from "@/components/auth/auth-page-shell";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { usePageQuery } from "@/hooks/use-page-query";
import { requestPasswordReset } from "@/lib/session/account-flows";
import { emailInputChars } from "@/lib/vocabulary/validation";

const FORGOT_TEXTS = {
  title: "Reset password",
  description: "Enter the email of your account and we'll send you a link to set a new password.",
  email: "Email",
  submit: "Send reset link",
  submitting: "Sending…",
  backToLogin: "Back to login",
} as const;

export function ForgotPasswordForm() {
  const query = usePageQuery();
  const [email, setEmail] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [sent, setSent] = useState<string | null>(null);

  useEffect(() => {
    if (query) setEmail(emailInputChars(query.get("email")));
  }, [query]);

  async function submit(event: FormEvent<HTMLFormElement>): Promise<void> {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setError(null);
    const outcome = await requestPasswordReset(email);
    setBusy(false);
    if (outcome.ok) setSent(outcome.message);
    else setError(outcome.message);
  }

  return (
    <AuthPageShell
      title={FORGOT_TEXTS.title}
      description={FORGOT_TEXTS.description}
      footer={
        <AppLink href="/login" className="font-medium underline underline-offset-4">
          {FORGOT_TEXTS.backToLogin}
        </AppLink>
      }
    >
      {sent !== null ? (
        <StatusLine>{sent}</StatusLine>
      ) : (
        <form className="flex flex-col gap-4" onSubmit={(event) => void submit(event)} noValidate>
          <AuthField id="forgot-email" label={FORGOT_TEXTS.email}>
            <Input
              id="forgot-email"
              name="email"
              type="email"
              autoComplete="email"
              value={email}
              onChange={(event) => setEmail(emailInputChars(event.target.value))}
            />
          </AuthField>
          <InlineAlert error={error} />
          <Button type="submit" disabled={busy} className="w-full">
            {busy ? FORGOT_TEXTS.submitting : FORGOT_TEXTS.submit}
          </Button>
        </form>
      )}
    </AuthPageShell>
  );
}
