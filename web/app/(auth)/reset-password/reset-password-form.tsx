"use client";

import { useRouter } from "next/navigation";
import { useState, type FormEvent } from "react";

import { AuthField, AuthPageShell } from "@/components/auth/auth-page-shell";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { PageLoading } from "@/components/ui/page-loading";
import { usePageQuery } from "@/hooks/use-page-query";
import { ACCOUNT_TEXTS, loginHrefAfterReset, resetLinkFromQuery, resetPassword } from "@/lib/session/account-flows";
import { goToAppRoute } from "@/lib/session/auth-navigation";
import { PASSWORD_RULE_HINT } from "@/lib/vocabulary/input-limits";

const RESET_TEXTS = {
  title: "Set a new password",
  password: "New password",
  submit: "Update password",
  submitting: "Updating…",
  requestNew: "Request a new reset link",
} as const;

export function ResetPasswordForm() {
  const router = useRouter();
  const query = usePageQuery();
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [warning, setWarning] = useState<string | null>(null);
  const [linkInvalid, setLinkInvalid] = useState<string | null>(null);

  if (query === null) return <PageLoading />;
  const link = resetLinkFromQuery(query);

  if (link === null || linkInvalid !== null) {
    return (
      <AuthPageShell title={RESET_TEXTS.title}>
        <InlineAlert error={linkInvalid ?? ACCOUNT_TEXTS.resetLinkIncomplete} />
        <Button asChild variant="outline" className="w-full">
          <AppLink href="/forgot-password">{RESET_TEXTS.requestNew}</AppLink>
        </Button>
      </AuthPageShell>
    );
  }

  async function submit(event: FormEvent<HTMLFormElement>): Promise<void> {
    event.preventDefault();
    if (busy || link === null) return;
    setBusy(true);
    setWarning(null);
    const outcome = await resetPassword(link, password);
    setBusy(false);
    if (outcome.kind === "updated") goToAppRoute(loginHrefAfterReset(link.email), router);
    else if (outcome.kind === "invalid-link") setLinkInvalid(outcome.message);
    else setWarning(outcome.message);
  }

  return (
    <AuthPageShell title={RESET_TEXTS.title} description={link.email}>
      <form className="flex flex-col gap-4" onSubmit={(event) => void submit(event)} noValidate>
        <AuthField id="reset-password" label={RESET_TEXTS.password}>
          <Input
            id="reset-password"
            name="password"
            type="password"
            autoComplete="new-password"
            value={password}
            onChange={(event) => setPassword(event.target.value)}
          />
          <p className="text-xs text-neutral-500 dark:text-neutral-400">{PASSWORD_RULE_HINT}</p>
        </AuthField>
        <InlineAlert warning={warning} />
        <Button type="submit" disabled={busy} className="w-full">
          {busy ? RESET_TEXTS.submitting : RESET_TEXTS.submit}
        </Button>
      </form>
    </AuthPageShell>
  );
}
