"use client";
// The scan field of every warehouse screen: it keeps the focus (until the user
// moves it elsewhere), takes hardware-scanner bursts typed anywhere but into
// fields kept for typing by hand, submits scanner-speed input by itself and
// shows no on-screen keyboard until it is tapped.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from "react";

import { focusScanInput, useHardwareScanner, useScanInputAutoSubmit } from "@/components/billing/scanner-hooks";
import { Input } from "@/components/ui/input";
import { SCAN_ARM_EVENT } from "@/lib/warehouse/scan-input-rules";

export interface ScanInputProps {
  value: string;
  onChange: (value: string) => void;
  /** The trimmed code; the field re-focuses once a returned promise settles. */
  onSubmit: (code: string) => void | Promise<unknown>;
  enabled?: boolean;
  disabled?: boolean;
  minLength?: number;
  /** A change of any of these values gives the field the focus again. */
  refocusWhen?: readonly unknown[];
  placeholder?: string;
  autoFocus?: boolean;
  className?: string;
  "aria-label"?: string;
}

export function ScanInput({
  value,
  onChange,
  onSubmit,
  enabled = true,
  disabled = false,
  minLength,
  refocusWhen = [],
  placeholder,
  autoFocus = true,
  className,
  "aria-label": ariaLabel,
}: ScanInputProps) {
  const input = useRef<HTMLInputElement | null>(null);
  const movedAway = useRef(false);
  const [keyboard, setKeyboard] = useState(false);
  const live = enabled && !disabled;

  const submit = useCallback(
    (raw: string) => {
      const code = raw.trim();
      if (code === "") return;
      void Promise.resolve(onSubmit(code)).finally(() => {
        if (!movedAway.current) focusScanInput(input.current);
      });
    },
    [onSubmit],
  );

  // The field's content is sent once, by Enter or by the field itself when the
  // scanner goes still, whichever comes first: the other one, arriving late on
  // a busy page, must not send the same codes again. Pressing Enter again
  // still sends it again (a retry).
  const submitted = useRef<{ text: string; by: "enter" | "auto" } | null>(null);
  const autoSubmit = useCallback(
    (raw: string) => {
      const text = raw.trim();
      if (submitted.current?.by === "enter" && submitted.current.text === text) return;
      submitted.current = { text, by: "auto" };
      submit(raw);
    },
    [submit],
  );

  useHardwareScanner({ enabled: live, scanInput: input, onScan: submit, redirectFromOtherInputs: true, refocusAfterScan: false });
  useScanInputAutoSubmit({ enabled: live, value, onSubmit: autoSubmit, minLength });

  // The focus stays here unless the user put it on another element.
  useEffect(() => {
    if (!live) return;
    const onFocusIn = (event: FocusEvent) => {
      movedAway.current = event.target !== input.current && event.target instanceof HTMLElement && event.target !== document.body;
    };
    const onArm = () => {
      movedAway.current = false;
      focusScanInput(input.current);
    };
    window.addEventListener("focusin", onFocusIn);
    window.addEventListener(SCAN_ARM_EVENT, onArm);
    if (autoFocus) focusScanInput(input.current);
    return () => {
      window.removeEventListener("focusin", onFocusIn);
      window.removeEventListener(SCAN_ARM_EVENT, onArm);
    };
  }, [live, autoFocus]);

  const refocusKey = JSON.stringify(refocusWhen);
  useEffect(() => {
    if (live && !movedAway.current) focusScanInput(input.current);
  }, [live, refocusKey]);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    const text = value.trim();
    const before = submitted.current;
    submitted.current = { text, by: "enter" };
    if (before?.by === "auto" && before.text === text) return;
    submit(value);
  };

  return (
    <Input
      ref={input}
      value={value}
      onChange={(event) => {
        submitted.current = null;
        onChange(event.target.value);
      }}
      onKeyDown={onKeyDown}
      onBlur={() => {
        // A blur to nowhere (the page itself) hands the focus straight back.
        setTimeout(() => {
          if (live && !movedAway.current && document.activeElement === document.body) focusScanInput(input.current);
        }, 0);
      }}
      onPointerDown={() => {
        movedAway.current = false;
        setKeyboard(true);
      }}
      inputMode={keyboard ? "text" : "none"}
      disabled={disabled}
      placeholder={placeholder}
      autoComplete="off"
      autoCorrect="off"
      spellCheck={false}
      autoCapitalize="characters"
      aria-label={ariaLabel ?? placeholder}
      className={className}
      data-scan-input=""
    />
  );
}
