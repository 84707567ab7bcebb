"use client";

// The "Card machine" settings of one bill kind: the provider, the switch that
// makes Card and UPI bills wait for the machine, and the provider's
// credentials.
//
// Keys the owner types stay in their password inputs only, never in the
// settings object or any React state: the form that saves reads them through
// the handle at the moment it sends, and clears them once the save went
// through. A stored key is only ever shown as the mask.
import { useImperativeHandle, useRef, useState, type Ref } from "react";

import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { FieldHint } from "@/components/ui/field-hint";
import { fieldClasses, Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Switch } from "@/components/ui/switch";
import { isCardMachineOffered } from "@/lib/settings/card-machine-offer";
import {
  choosePaymentTerminalProvider,
  PAYMENT_TERMINAL_PROVIDERS,
  PAYMENT_TERMINAL_TEXTS as TEXTS,
  paymentTerminalProvider,
  paymentTerminalProviderDescription,
  secretFieldPlaceholder,
  switchPaymentTerminal,
  type PaymentTerminalEnvironment,
  type PaymentTerminalField,
  type RedactedPaymentTerminalConfig,
  type TypedPaymentTerminalSecrets,
} from "@/lib/settings/payment-terminal-config";
import { testPaymentTerminal } from "@/lib/settings/settings-client";
import { cn } from "@/lib/utils";

export interface CardMachineEditorHandle {
  /** What the owner typed into the key fields, for the save about to be sent. */
  typedSecrets(): TypedPaymentTerminalSecrets;
  /** Empties the key fields once the save went through. */
  clearTypedSecrets(): void;
}

export interface CardMachineEditorProps {
  /** The organisation's business type: wholesale organisations are not offered a card machine. */
  businessType: string | null | undefined;
  value: RedactedPaymentTerminalConfig;
  onChange: (next: RedactedPaymentTerminalConfig) => void;
  disabled?: boolean;
  /** The connection test; the server's test route unless a caller supplies another. */
  testConnection?: () => Promise<string>;
  ref?: Ref<CardMachineEditorHandle>;
}

type TextField = Exclude<PaymentTerminalField, "merchantKey" | "bridgeApiKey">;

const TEXT_FIELD_TEXTS: Record<TextField, { label: string; placeholder?: string; hint?: string }> = {
  mid: { label: TEXTS.midLabel, placeholder: TEXTS.midPlaceholder },
  clientId: { label: TEXTS.clientIdLabel, placeholder: TEXTS.clientIdPlaceholder },
  terminalId: { label: TEXTS.terminalIdLabel },
  bridgeUrl: { label: TEXTS.bridgeUrlLabel, placeholder: TEXTS.bridgeUrlPlaceholder, hint: TEXTS.bridgeUrlHint },
};

function errorText(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return message.trim() === "" ? TEXTS.testFailed : message;
}

export function CardMachineEditor({ businessType, value, onChange, disabled = false, testConnection = testPaymentTerminal, ref }: CardMachineEditorProps) {
  const merchantKeyRef = useRef<HTMLInputElement>(null);
  const bridgeApiKeyRef = useRef<HTMLInputElement>(null);
  const [testing, setTesting] = useState(false);
  const [testResult, setTestResult] = useState<{ ok: boolean; text: string } | null>(null);

  useImperativeHandle(
    ref,
    () => ({
      typedSecrets: () => ({ merchantKey: merchantKeyRef.current?.value ?? "", bridgeApiKey: bridgeApiKeyRef.current?.value ?? "" }),
      clearTypedSecrets: () => {
        if (merchantKeyRef.current) merchantKeyRef.current.value = "";
        if (bridgeApiKeyRef.current) bridgeApiKeyRef.current.value = "";
      },
    }),
    [],
  );

  if (!isCardMachineOffered(businessType)) return null;

  const provider = paymentTerminalProvider(value.provider);
  const runTest = async () => {
    setTesting(true);
    setTestResult(null);
    try {
      setTestResult({ ok: true, text: await testConnection() });
    } catch (error) {
      setTestResult({ ok: false, text: errorText(error) });
    } finally {
      setTesting(false);
    }
  };

  const textField = (field: TextField) => {
    const texts = TEXT_FIELD_TEXTS[field];
    const id = `card-machine-${field}`;
    return (
      <div key={field} className="flex flex-col gap-1.5">
        <Label htmlFor={id}>{texts.label}</Label>
        <Input
          id={id}
          name={field}
          value={value[field] ?? ""}
          placeholder={texts.placeholder}
          disabled={disabled}
          onChange={(event) => onChange({ ...value, [field]: event.target.value })}
        />
        {texts.hint ? <FieldHint>{texts.hint}</FieldHint> : null}
      </div>
    );
  };

  const secretField = (field: "merchantKey" | "bridgeApiKey") => {
    const isMerchant = field === "merchantKey";
    const id = `card-machine-${field}`;
    const stored = isMerchant ? value.hasMerchantKey : value.hasBridgeApiKey;
    return (
      <div key={field} className="flex flex-col gap-1.5">
        <Label htmlFor={id}>{isMerchant ? TEXTS.merchantKeyLabel : TEXTS.bridgeApiKeyLabel}</Label>
        {/* Uncontrolled on purpose: the typed key must not live in React state. */}
        <Input
          id={id}
          name={field}
          ref={isMerchant ? merchantKeyRef : bridgeApiKeyRef}
          type="password"
          autoComplete="new-password"
          spellCheck={false}
          defaultValue=""
          placeholder={secretFieldPlaceholder(stored, isMerchant ? TEXTS.merchantKeyPlaceholder : TEXTS.bridgeApiKeyPlaceholder)}
          disabled={disabled}
        />
        {isMerchant ? <FieldHint>{TEXTS.merchantKeyHint}</FieldHint> : null}
      </div>
    );
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>{TEXTS.cardTitle}</CardTitle>
        <CardDescription>{TEXTS.cardDescription}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <div className="flex flex-wrap gap-2" role="group" aria-label={TEXTS.cardTitle}>
          {PAYMENT_TERMINAL_PROVIDERS.map((entry) => (
            <Button
              key={entry.id}
              type="button"
              size="sm"
              variant={entry.id === provider.id ? "default" : "outline"}
              aria-pressed={entry.id === provider.id}
              disabled={disabled}
              onClick={() => onChange(choosePaymentTerminalProvider(value, entry.id))}
            >
              {entry.label}
            </Button>
          ))}
        </div>

        {provider.id === "none" ? (
          <p className="text-sm text-neutral-600 dark:text-neutral-300">{TEXTS.noProviderHint}</p>
        ) : (
          <>
            <p className="text-sm text-neutral-600 dark:text-neutral-300">{paymentTerminalProviderDescription(provider)}</p>
            <div className="flex items-start justify-between gap-4">
              <div className="flex flex-col gap-1">
                <Label htmlFor="card-machine-enabled">{TEXTS.switchLabel}</Label>
                <FieldHint>{TEXTS.switchHint}</FieldHint>
              </div>
              <Switch
                id="card-machine-enabled"
                checked={value.enabled}
                disabled={disabled}
                onCheckedChange={(on) => onChange(switchPaymentTerminal(value, on))}
              />
            </div>
            {value.enabled ? <p className="text-sm text-neutral-600 dark:text-neutral-300">{TEXTS.enabledNote}</p> : null}
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="card-machine-environment">{TEXTS.environmentLabel}</Label>
              <select
                id="card-machine-environment"
                className={cn(fieldClasses, "h-9")}
                value={value.environment}
                disabled={disabled}
                onChange={(event) => onChange({ ...value, environment: event.target.value as PaymentTerminalEnvironment })}
              >
                <option value="production">{TEXTS.production}</option>
                <option value="staging">{TEXTS.staging}</option>
              </select>
            </div>
            <div className="grid gap-4 sm:grid-cols-2">
              {provider.fields.map((field) => (field === "merchantKey" || field === "bridgeApiKey" ? secretField(field) : textField(field)))}
            </div>
            {value.enabled ? (
              <div className="flex flex-wrap items-center gap-3">
                <Button type="button" variant="outline" size="sm" onClick={runTest} disabled={disabled || testing}>
                  {TEXTS.testConnection}
                </Button>
                {testResult ? (
                  <span role="status" className={cn("text-sm", testResult.ok ? "text-emerald-700 dark:text-emerald-300" : "text-red-700 dark:text-red-300")}>
                    {testResult.text}
                  </span>
                ) : null}
              </div>
            ) : null}
          </>
        )}
      </CardContent>
    </Card>
  );
}
