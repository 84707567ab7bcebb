"use client";

// The card-machine settings of one bill kind saved on their own: the editor
// over the session's copy of the settings, and "Save settings". The invoice
// settings form can instead mount the editor itself and put
// `paymentTerminalSaveBody` into its own save.
import { isCardMachineOffered } from "@/lib/settings/card-machine-offer";
import { useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { InlineAlert } from "@/components/ui/inline-alert";
import { useInvoiceSettings } from "@/hooks/use-invoice-settings";
import { useAuthStore } from "@/lib/session/auth-store";
import type { RedactedPaymentTerminalConfig } from "@/lib/settings/payment-terminal-config";
import { savePaymentTerminalSettings } from "@/lib/settings/settings-client";
import type { SettingsInvoiceKind } from "@/lib/settings/settings-contract";
import { resolveInvoiceTemplate } from "@/lib/settings/shop-settings";

import { CardMachineEditor, type CardMachineEditorHandle } from "./card-machine-editor";

export const CARD_MACHINE_SETTINGS_TEXTS = {
  save: "Save settings",
  saved: "Settings saved",
  saveFailed: "Could not save settings",
} as const;

export function CardMachineSettings({ kind = "TAX" }: { kind?: SettingsInvoiceKind }) {
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const stored = useInvoiceSettings(kind).paymentTerminal;
  const [draft, setDraft] = useState<RedactedPaymentTerminalConfig | null>(null);
  const [saving, setSaving] = useState(false);
  const [result, setResult] = useState<{ ok: boolean; text: string } | null>(null);
  const editor = useRef<CardMachineEditorHandle>(null);

  if (!isCardMachineOffered(businessType)) return null;
  const value = draft ?? stored;

  const save = async () => {
    setSaving(true);
    setResult(null);
    try {
      const settings = await savePaymentTerminalSettings(kind, value, editor.current?.typedSecrets() ?? {});
      editor.current?.clearTypedSecrets();
      setDraft(resolveInvoiceTemplate(null, settings, kind).paymentTerminal);
      setResult({ ok: true, text: CARD_MACHINE_SETTINGS_TEXTS.saved });
    } catch (error) {
      const message = error instanceof Error && error.message.trim() !== "" ? error.message : CARD_MACHINE_SETTINGS_TEXTS.saveFailed;
      setResult({ ok: false, text: message });
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="flex flex-col gap-3">
      <CardMachineEditor businessType={businessType} value={value} onChange={setDraft} disabled={saving} ref={editor} />
      <div className="flex flex-wrap items-center gap-3">
        <Button type="button" onClick={save} disabled={saving}>
          {CARD_MACHINE_SETTINGS_TEXTS.save}
        </Button>
        {result?.ok ? (
          <span role="status" className="text-sm text-emerald-700 dark:text-emerald-300">
            {result.text}
          </span>
        ) : null}
      </div>
      {result && !result.ok ? <InlineAlert error={result.text} /> : null}
    </div>
  );
}
