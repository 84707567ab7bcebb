"use client";

import { useState, type FormEvent } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { useDevModeUnlock } from "@/hooks/use-dev-mode";
import { useAuthStore } from "@/lib/session/auth-store";
import { DEV_MODE_TEXTS, normalizeUnlockCodeInput, unlockDevMode, useDevModeDialogStore } from "@/lib/session/dev-mode";
import { DEV_MODE_CODE_MAX } from "@/lib/session/dev-mode-code";

/** The Developer Mode dialog; opened through `useDevModeDialogStore` from the palette or the top bar. */
export function DevModeDialog() {
  const open = useDevModeDialogStore((state) => state.open);
  const setOpen = useDevModeDialogStore((state) => state.setOpen);
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const { unlocked, lock } = useDevModeUnlock();
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  function close(next: boolean): void {
    setOpen(next);
    if (!next) {
      // The typed code does not outlive the dialog.
      setCode("");
      setError(null);
    }
  }

  async function submit(event: FormEvent<HTMLFormElement>): Promise<void> {
    event.preventDefault();
    if (busy || !organizationId) return;
    setBusy(true);
    setError(null);
    const outcome = await unlockDevMode(organizationId, code);
    setBusy(false);
    if (outcome.kind === "unlocked") close(false);
    else setError(outcome.message);
  }

  return (
    <Dialog open={open} onOpenChange={close}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{DEV_MODE_TEXTS.title}</DialogTitle>
          {unlocked ? <DialogDescription>{DEV_MODE_TEXTS.active}</DialogDescription> : null}
        </DialogHeader>
        {unlocked ? (
          <DialogFooter>
            <Button variant="outline" onClick={lock}>
              {DEV_MODE_TEXTS.lock}
            </Button>
            <Button onClick={() => close(false)}>{DEV_MODE_TEXTS.close}</Button>
          </DialogFooter>
        ) : (
          <form className="flex flex-col gap-3" onSubmit={(event) => void submit(event)} noValidate>
            <Input
              name="unlockCode"
              type="password"
              autoComplete="off"
              spellCheck={false}
              maxLength={DEV_MODE_CODE_MAX}
              placeholder={DEV_MODE_TEXTS.placeholder}
              aria-label={DEV_MODE_TEXTS.placeholder}
              value={code}
              onChange={(event) => setCode(normalizeUnlockCodeInput(event.target.value))}
            />
            <InlineAlert error={error} />
            <DialogFooter>
              <Button type="submit" disabled={busy || code === "" || !organizationId}>
                {busy ? DEV_MODE_TEXTS.unlocking : DEV_MODE_TEXTS.unlock}
              </Button>
            </DialogFooter>
          </form>
        )}
      </DialogContent>
    </Dialog>
  );
}
