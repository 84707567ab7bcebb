"use client";
// The exit-PIN dialog: verify the PIN to leave the owner's cashier preview,
// create one the first time, or reset it with the login password. It asks the
// server whether a PIN exists each time it opens; when that question fails it
// says so and offers to ask again rather than guessing.
import { Eye, EyeOff } from "lucide-react";
import { useCallback, useEffect, useId, useRef, useState, type FormEvent } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import {
  EXIT_PIN_TEXTS,
  exitPinErrorCode,
  exitPinErrorText,
  exitPinFormError,
  exitPinRequest,
  fetchExitPinConfigured,
  modeAfterFailure,
  modeForStatus,
  pinFieldValue,
  sendExitPin,
  type ExitPinMode,
} from "@/lib/frame/cashier-exit-pin";

export interface CashierExitPinDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The PIN was verified or set: the caller leaves cashier mode. */
  onPassed: () => void;
}

type Phase = { kind: "checking" } | { kind: "status-failed" } | { kind: "form"; mode: ExitPinMode };

function SecretField({
  id,
  label,
  value,
  onChange,
  shown,
  onToggle,
  showLabel,
  hideLabel,
  digits,
  autoFocus,
}: {
  id: string;
  label: string;
  value: string;
  onChange: (value: string) => void;
  shown: boolean;
  onToggle: () => void;
  showLabel: string;
  hideLabel: string;
  digits: boolean;
  autoFocus?: boolean;
}) {
  return (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={id}>{label}</Label>
      <div className="relative">
        <Input
          id={id}
          name={id}
          type={shown ? "text" : "password"}
          inputMode={digits ? "numeric" : undefined}
          autoComplete={digits ? "off" : "current-password"}
          autoFocus={autoFocus}
          value={value}
          onChange={(event) => onChange(digits ? pinFieldValue(event.target.value) : event.target.value)}
          className="pr-10"
        />
        <button
          type="button"
          onClick={onToggle}
          aria-label={shown ? hideLabel : showLabel}
          title={shown ? hideLabel : showLabel}
          className="absolute top-1/2 right-2 -translate-y-1/2 rounded p-1 text-neutral-500 hover:text-neutral-900 dark:hover:text-neutral-100"
        >
          {shown ? <EyeOff className="size-4" aria-hidden /> : <Eye className="size-4" aria-hidden />}
        </button>
      </div>
    </div>
  );
}

function ExitPinBody({ onCancel, onPassed }: { onCancel: () => void; onPassed: () => void }) {
  const fieldId = useId();
  const [phase, setPhase] = useState<Phase>({ kind: "checking" });
  const [pin, setPin] = useState("");
  const [confirmPin, setConfirmPin] = useState("");
  const [loginPassword, setLoginPassword] = useState("");
  const [showPin, setShowPin] = useState(false);
  const [showPassword, setShowPassword] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const passedOnce = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const checkStatus = useCallback(() => {
    setPhase({ kind: "checking" });
    fetchExitPinConfigured()
      .then((configured) => {
        if (mounted.current) setPhase({ kind: "form", mode: modeForStatus(configured) });
      })
      .catch(() => {
        if (mounted.current) setPhase({ kind: "status-failed" });
      });
  }, []);
  useEffect(checkStatus, [checkStatus]);

  const switchMode = (mode: ExitPinMode) => {
    setPin("");
    setConfirmPin("");
    setLoginPassword("");
    setShowPin(false);
    setShowPassword(false);
    setError(null);
    setPhase({ kind: "form", mode });
  };

  if (phase.kind !== "form") {
    return (
      <>
        <DialogHeader>
          <DialogTitle>{EXIT_PIN_TEXTS.checkingTitle}</DialogTitle>
          <DialogDescription role={phase.kind === "status-failed" ? "alert" : undefined}>
            {phase.kind === "checking" ? EXIT_PIN_TEXTS.checking : EXIT_PIN_TEXTS.statusFailed}
          </DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" onClick={onCancel}>
            {EXIT_PIN_TEXTS.cancel}
          </Button>
          {phase.kind === "status-failed" ? <Button onClick={checkStatus}>{EXIT_PIN_TEXTS.retry}</Button> : null}
        </DialogFooter>
      </>
    );
  }

  const { mode } = phase;
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const form = { mode, pin, confirmPin, loginPassword };
    const invalid = exitPinFormError(form);
    if (invalid !== null) {
      setError(invalid);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await sendExitPin(exitPinRequest(form));
      if (!mounted.current || passedOnce.current) return;
      passedOnce.current = true;
      onPassed();
    } catch (failure) {
      if (!mounted.current) return;
      const next = modeAfterFailure(mode, exitPinErrorCode(failure));
      if (next !== mode) switchMode(next);
      setError(exitPinErrorText(failure));
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  return (
    <form onSubmit={(event) => void submit(event)} className="flex flex-col gap-4" noValidate>
      <DialogHeader>
        <DialogTitle>{EXIT_PIN_TEXTS.titles[mode]}</DialogTitle>
        <DialogDescription>{EXIT_PIN_TEXTS.descriptions[mode]}</DialogDescription>
      </DialogHeader>
      {mode === "reset" ? (
        <SecretField
          id={`${fieldId}-password`}
          label={EXIT_PIN_TEXTS.loginPasswordLabel}
          value={loginPassword}
          onChange={setLoginPassword}
          shown={showPassword}
          onToggle={() => setShowPassword((shown) => !shown)}
          showLabel={EXIT_PIN_TEXTS.showPassword}
          hideLabel={EXIT_PIN_TEXTS.hidePassword}
          digits={false}
          autoFocus
        />
      ) : null}
      <SecretField
        id={`${fieldId}-pin`}
        label={mode === "verify" ? EXIT_PIN_TEXTS.pinLabel : EXIT_PIN_TEXTS.newPinLabel}
        value={pin}
        onChange={setPin}
        shown={showPin}
        onToggle={() => setShowPin((shown) => !shown)}
        showLabel={EXIT_PIN_TEXTS.showPin}
        hideLabel={EXIT_PIN_TEXTS.hidePin}
        digits
        autoFocus={mode !== "reset"}
      />
      {mode !== "verify" ? (
        <SecretField
          id={`${fieldId}-confirm`}
          label={EXIT_PIN_TEXTS.confirmPinLabel}
          value={confirmPin}
          onChange={setConfirmPin}
          shown={showPin}
          onToggle={() => setShowPin((shown) => !shown)}
          showLabel={EXIT_PIN_TEXTS.showPin}
          hideLabel={EXIT_PIN_TEXTS.hidePin}
          digits
        />
      ) : null}
      {mode === "verify" ? (
        <div className="flex flex-col gap-1 text-sm">
          <button
            type="button"
            onClick={() => switchMode("reset")}
            className="self-start text-sky-700 underline-offset-4 hover:underline dark:text-sky-400"
          >
            {EXIT_PIN_TEXTS.forgotPin}
          </button>
          <p className="text-xs text-neutral-500 dark:text-neutral-400">{EXIT_PIN_TEXTS.forgotNote}</p>
        </div>
      ) : null}
      {error !== null ? (
        <p role="alert" className="text-sm text-red-600 dark:text-red-400">
          {error}
        </p>
      ) : null}
      <DialogFooter>
        {mode === "verify" ? (
          <Button variant="outline" onClick={onCancel}>
            {EXIT_PIN_TEXTS.cancel}
          </Button>
        ) : null}
        {mode === "reset" ? (
          <Button variant="outline" onClick={() => switchMode("verify")}>
            {EXIT_PIN_TEXTS.back}
          </Button>
        ) : null}
        <Button type="submit" disabled={busy}>
          {busy ? EXIT_PIN_TEXTS.pleaseWait : mode === "verify" ? EXIT_PIN_TEXTS.exit : EXIT_PIN_TEXTS.savePin}
        </Button>
      </DialogFooter>
    </form>
  );
}

export function CashierExitPinDialog({ open, onOpenChange, onPassed }: CashierExitPinDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-sm" data-testid="cashier-exit-pin-dialog">
        {/* Mounted per opening: closing forgets every field, error and the pending exit. */}
        {open ? <ExitPinBody onCancel={() => onOpenChange(false)} onPassed={onPassed} /> : null}
      </DialogContent>
    </Dialog>
  );
}
