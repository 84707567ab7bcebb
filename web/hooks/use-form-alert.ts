"use client";

import { useCallback, useMemo, useState } from "react";

import { formAlertFromEnvelope, formAlertFromError, FORM_ALERT_TEXTS, type FormAlert } from "@/lib/api/form-alert";

/** The warning or error line of a form; setting one clears the other. */
export function useFormAlert() {
  const [alert, setAlert] = useState<FormAlert | null>(null);
  const clear = useCallback(() => setAlert(null), []);
  const showWarning = useCallback((message: string) => setAlert({ kind: "warning", message }), []);
  const showError = useCallback((message: string) => setAlert({ kind: "error", message }), []);
  const applyError = useCallback(
    (error: unknown, fallback: string = FORM_ALERT_TEXTS.errorFallback) => setAlert(formAlertFromError(error, fallback)),
    [],
  );
  const applyResponseError = useCallback(
    (envelope: unknown, fallback: string = FORM_ALERT_TEXTS.responseFallback) => setAlert(formAlertFromEnvelope(envelope, fallback)),
    [],
  );
  return useMemo(
    () => ({
      warning: alert?.kind === "warning" ? alert.message : null,
      error: alert?.kind === "error" ? alert.message : null,
      clear,
      showWarning,
      showError,
      applyError,
      applyResponseError,
    }),
    [alert, clear, showWarning, showError, applyError, applyResponseError],
  );
}
