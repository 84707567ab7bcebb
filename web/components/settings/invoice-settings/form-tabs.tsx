"use client";

// The tabs that edit the form's fields: checkout rules and owner controls,
// shop details, and the receipt layout.
import { useEffect, useImperativeHandle, useState, type ReactNode, type Ref } from "react";

import { useUnsavedChangesGuard } from "@/components/providers/unsaved-changes";
import { WholesaleColumnsEditor } from "@/components/settings/wholesale-columns-editor";
import { Button } from "@/components/ui/button";
import { stableSnapshot } from "@/lib/frame/unsaved-changes";
import type { InvoiceKind } from "@/lib/offline/store/local-db-types";
import {
  cashierCodeInput,
  emailFieldInput,
  gstinFieldInput,
  phoneFieldInput,
  stateCodeInput,
  storeCodeInput,
  type InvoiceFormFields,
  type InvoiceSettingsFormState,
} from "@/lib/settings/invoice-settings-form";
import { fetchCheckoutSettings, saveCheckoutSettings } from "@/lib/settings/settings-client";
import { checkoutSettingsOf, type CheckoutSettings, type InvoiceEditWindow } from "@/lib/settings/shop-checkout-settings";
import { type GstRegistrationType, type InvoiceShowFlag } from "@/lib/settings/shop-settings";
import { templateUsesCashier } from "@/lib/vocabulary/bill-number-template";
import { validateOptionalEmail, validatePhone } from "@/lib/vocabulary/validation";

import { optionsOf, SelectField, SettingsCard, SwitchField, TextField } from "./form-parts";
import { INVOICE_SETTINGS_TEXTS } from "./invoice-settings-texts";

const T = INVOICE_SETTINGS_TEXTS;

export interface FormTabProps {
  kind: InvoiceKind;
  form: InvoiceSettingsFormState;
  setForm: (update: (form: InvoiceSettingsFormState) => InvoiceSettingsFormState) => void;
  disabled: boolean;
}

function useFieldSetter(setForm: FormTabProps["setForm"]) {
  return <Field extends keyof InvoiceFormFields>(field: Field, value: InvoiceFormFields[Field]) =>
    setForm((form) => ({ ...form, fields: { ...form.fields, [field]: value } }));
}

// ---------------------------------------------------------------------------
// Invoice & checkout

export interface CheckoutCardHandle {
  /** Saves the switches; throws with the card's failure text. */
  save(): Promise<void>;
}

type CheckoutSwitch = keyof typeof T.checkout.switches;
const CHECKOUT_ORDER: readonly CheckoutSwitch[] = [
  "invoiceReviewBeforeSubmit",
  "counterInvoiceReviewBeforeSubmit",
  "allowPerLineBillDiscount",
  "allowBlankManualItemName",
  "requireCustomerPhone",
  "requireCustomerNameWhenPhone",
  "collectCustomerAddress",
  "requireCustomerAddress",
];

export function CheckoutTab({
  form,
  setForm,
  isManager,
  ref,
}: Omit<FormTabProps, "kind" | "disabled"> & { isManager: boolean; ref?: Ref<CheckoutCardHandle> }) {
  const [stored, setStored] = useState<CheckoutSettings | null>(null);
  const [draft, setDraft] = useState<CheckoutSettings | null>(null);
  const [asking, setAsking] = useState<boolean | null>(null);

  useEffect(() => {
    if (!isManager) return;
    let live = true;
    fetchCheckoutSettings()
      .then((settings) => {
        if (!live) return;
        setStored(settings);
        setDraft(settings);
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [isManager]);

  const save = async () => {
    if (!draft) return;
    try {
      const saved = await saveCheckoutSettings(draft);
      setStored(saved);
      setDraft(saved);
    } catch {
      throw new Error(T.checkout.saveFailed);
    }
  };
  useImperativeHandle(ref, () => ({ save }));
  useUnsavedChangesGuard({
    isDirty: isManager && stored !== null && draft !== null && stableSnapshot(stored) !== stableSnapshot(draft),
    save,
    discard: () => setDraft(stored),
    message: T.checkout.unsaved,
  });

  if (!isManager) return <p className="text-sm text-neutral-600">{T.checkout.ownerOnly}</p>;

  const change = (key: CheckoutSwitch, value: boolean) => {
    if (!draft) return;
    const next: CheckoutSettings = { ...draft, [key]: value };
    if (key === "collectCustomerAddress" && !value) next.requireCustomerAddress = false;
    setDraft(checkoutSettingsOf(next));
    if (key === "invoiceReviewBeforeSubmit") setAsking(value);
  };
  const answer = (both: boolean) => {
    if (both && draft && asking !== null) setDraft({ ...draft, counterInvoiceReviewBeforeSubmit: asking });
    setAsking(null);
  };
  const policy = form.adminPolicy;
  const setPolicy = (changes: Partial<typeof policy>) => setForm((current) => ({ ...current, adminPolicy: { ...current.adminPolicy, ...changes } }));

  return (
    <div className="flex flex-col gap-4">
      <SettingsCard title={T.checkout.title} description={T.checkout.description}>
        {draft
          ? CHECKOUT_ORDER.filter((key) => key !== "requireCustomerAddress" || draft.collectCustomerAddress).map((key) => (
              <SwitchField
                key={key}
                label={T.checkout.switches[key].label}
                help={T.checkout.switches[key].help}
                checked={draft[key]}
                onChange={(value) => change(key, value)}
              />
            ))
          : null}
        {asking !== null ? (
          <div role="alertdialog" aria-label={asking ? T.checkout.askOnTitle : T.checkout.askOffTitle} className="rounded-lg border p-3">
            <p className="text-sm font-medium">{asking ? T.checkout.askOnTitle : T.checkout.askOffTitle}</p>
            <p className="text-xs text-neutral-600">{asking ? T.checkout.askOnText : T.checkout.askOffText}</p>
            <div className="mt-2 flex gap-2">
              <Button type="button" variant="outline" onClick={() => answer(false)}>
                {T.checkout.keepCounter}
              </Button>
              <Button type="button" onClick={() => answer(true)}>
                {asking ? T.checkout.bothOn : T.checkout.bothOff}
              </Button>
            </div>
          </div>
        ) : null}
      </SettingsCard>
      <SettingsCard title={T.checkout.ownerTitle} description={T.checkout.ownerDescription}>
        <SwitchField label={T.checkout.allowEdit} help={T.checkout.allowEditHelp} checked={policy.allowEdit} onChange={(allowEdit) => setPolicy({ allowEdit })} />
        {policy.allowEdit ? (
          <SelectField
            label={T.checkout.editWindow}
            value={String(policy.editWindow)}
            options={T.checkout.editWindows}
            help={policy.editWindow === "all" ? T.checkout.allBillsHelp : undefined}
            onChange={(value) => setPolicy({ editWindow: (value === "all" ? "all" : Number(value)) as InvoiceEditWindow })}
          />
        ) : null}
        <SwitchField
          label={T.checkout.customDate}
          help={T.checkout.customDateHelp}
          checked={policy.allowCustomDateAndSequence}
          onChange={(allowCustomDateAndSequence) => setPolicy({ allowCustomDateAndSequence })}
        />
      </SettingsCard>
    </div>
  );
}

// ---------------------------------------------------------------------------
// Shop details

export function ShopTab({
  kind,
  form,
  setForm,
  disabled,
  orgName,
  logoNote,
}: FormTabProps & { orgName: string | null; /** The logo note, linking to the organisation settings. */ logoNote: ReactNode }) {
  const set = useFieldSetter(setForm);
  const fields = form.fields;
  const [phoneError, setPhoneError] = useState<string | null>(null);
  const [emailError, setEmailError] = useState<string | null>(null);
  const S = T.shop;
  return (
    <div className="grid gap-3 sm:grid-cols-2">
      <TextField label={S.displayName} name="displayName" value={fields.displayName} placeholder={orgName ?? undefined} help={S.displayNameHelp} disabled={disabled} onChange={(value) => set("displayName", value)} />
      <TextField label={S.headerTitle} name="headerTitle" value={fields.headerTitle} disabled={disabled} onChange={(value) => set("headerTitle", value)} />
      <TextField label={S.address} name="address" multiline value={fields.address} placeholder={S.addressPlaceholder} disabled={disabled} onChange={(value) => set("address", value)} />
      <TextField
        label={S.phone}
        name="phone"
        inputMode="tel"
        value={fields.phone}
        help={S.phoneHelp}
        error={phoneError}
        disabled={disabled}
        onChange={(value) => set("phone", phoneFieldInput(value))}
        onBlur={() => setPhoneError(validatePhone(fields.phone))}
      />
      <TextField
        label={S.email}
        name="email"
        inputMode="email"
        value={fields.email}
        help={S.emailHelp}
        error={emailError}
        disabled={disabled}
        onChange={(value) => set("email", emailFieldInput(value))}
        onBlur={() => setEmailError(validateOptionalEmail(fields.email))}
      />
      {kind === "TAX" ? (
        <>
          <TextField label={S.gstin} name="gstin" value={fields.gstin} disabled={disabled} onChange={(value) => set("gstin", gstinFieldInput(value))} />
          <TextField label={S.legalName} name="legalName" value={fields.legalName} disabled={disabled} onChange={(value) => set("legalName", value)} />
          <SelectField<GstRegistrationType>
            label={S.registration}
            value={fields.gstRegistrationType}
            options={optionsOf(S.registrations)}
            disabled={disabled}
            onChange={(value) => set("gstRegistrationType", value)}
          />
          <TextField
            label={S.stateCode}
            name="placeOfSupplyStateCode"
            inputMode="numeric"
            value={fields.placeOfSupplyStateCode}
            help={S.stateCodeHelp}
            disabled={disabled}
            onChange={(value) => set("placeOfSupplyStateCode", stateCodeInput(value))}
          />
          <SwitchField label={S.eInvoice} checked={fields.eInvoiceEligible} disabled={disabled} onChange={(value) => set("eInvoiceEligible", value)} />
        </>
      ) : null}
      <p className="text-xs text-neutral-600 sm:col-span-2">{logoNote}</p>
    </div>
  );
}

// ---------------------------------------------------------------------------
// Receipt layout

const SHOW_FLAG_ORDER: readonly InvoiceShowFlag[] = [
  "showLogo",
  "showBarcode",
  "showSubtotal",
  "showLineSize",
  "showPaymentMethod",
  "showCashier",
  "showSalesStaff",
  "showCustomerPhone",
  "showCustomerGstin",
];

export function ReceiptTab({
  kind,
  form,
  setForm,
  disabled,
  storeCodePlaceholder,
  nextBillNumber,
}: FormTabProps & { storeCodePlaceholder: string; nextBillNumber: string }) {
  const set = useFieldSetter(setForm);
  const fields = form.fields;
  const R = T.receipt;
  return (
    <div className="flex flex-col gap-3">
      <TextField
        label={R.storeCode}
        name="storeCode"
        value={fields.storeCode}
        placeholder={storeCodePlaceholder}
        help={nextBillNumber ? R.nextBill[kind](nextBillNumber) : undefined}
        disabled={disabled}
        onChange={(value) => set("storeCode", storeCodeInput(value))}
      />
      {form.numbering.scheme === "custom" && templateUsesCashier(form.customFormat) ? (
        <TextField
          label={R.cashierFallback}
          name="cashierCode"
          value={form.cashierCode}
          placeholder="01"
          help={R.cashierFallbackHelp}
          disabled={disabled}
          onChange={(value) => setForm((current) => ({ ...current, cashierCode: cashierCodeInput(value) }))}
        />
      ) : null}
      {kind === "TAX" ? (
        <>
          <TextField
            label={R.taxRate}
            name="defaultTaxRatePercent"
            inputMode="decimal"
            value={fields.defaultTaxRatePercent}
            help={R.taxRateHelp}
            disabled={disabled}
            onChange={(value) => set("defaultTaxRatePercent", percentInput(value))}
          />
          <SwitchField label={R.taxIncluded} help={R.taxIncludedHelp} checked={fields.defaultTaxIncluded} disabled={disabled} onChange={(value) => set("defaultTaxIncluded", value)} />
        </>
      ) : null}
      <SelectField
        label={R.discountBasis}
        value={fields.discountBasis}
        options={optionsOf(R.discountBases[kind])}
        help={R.discountHelp[kind]}
        disabled={disabled}
        onChange={(value) => set("discountBasis", value)}
      />
      <TextField
        label={R.staffTarget}
        name="defaultStaffMonthlyTargetRupees"
        inputMode="decimal"
        value={fields.defaultStaffMonthlyTargetRupees}
        disabled={disabled}
        onChange={(value) => set("defaultStaffMonthlyTargetRupees", value.replace(/[^0-9.]/g, ""))}
      />
      <TextField label={R.terms} name="termsText" multiline value={fields.termsText} placeholder={R.termsPlaceholder} help={R.termsHelp} disabled={disabled} onChange={(value) => set("termsText", value)} />
      {kind === "TAX" ? (
        <SettingsCard title={R.bankTitle} description={R.bankHelp}>
          <div className="grid gap-3 sm:grid-cols-3">
            <TextField label={R.bankAccount} name="bankAccountNo" value={fields.bankAccountNo} disabled={disabled} onChange={(value) => set("bankAccountNo", value)} />
            <TextField label={R.bankIfsc} name="bankIfsc" value={fields.bankIfsc} disabled={disabled} onChange={(value) => set("bankIfsc", value.toUpperCase())} />
            <TextField label={R.bankName} name="bankName" value={fields.bankName} disabled={disabled} onChange={(value) => set("bankName", value)} />
          </div>
        </SettingsCard>
      ) : null}
      {kind === "TAX" && form.columns !== null ? (
        <WholesaleColumnsEditor columns={form.columns} disabled={disabled} onApply={(columns) => setForm((current) => ({ ...current, columns }))} />
      ) : null}
      <TextField label={R.footer} name="footerText" value={fields.footerText} disabled={disabled} onChange={(value) => set("footerText", value)} />
      <SelectField
        label={R.billingView}
        value={form.billingView}
        options={optionsOf(R.billingViews)}
        help={R.billingViewHelp}
        disabled={disabled}
        onChange={(billingView) => setForm((current) => ({ ...current, billingView }))}
      />
      <SettingsCard title={R.showTitle} description={R.showHelp}>
        {SHOW_FLAG_ORDER.filter((flag) => flag !== "showCustomerGstin" || kind === "TAX").map((flag) => {
          const text: { label: string; help?: string } = R.flags[flag];
          return <SwitchField key={flag} label={text.label} help={text.help} checked={fields[flag]} disabled={disabled} onChange={(value) => set(flag, value)} />;
        })}
      </SettingsCard>
    </div>
  );
}

/** A tax rate as typed: digits and one point, at most 100. */
function percentInput(text: string): string {
  const cleaned = text.replace(/[^0-9.]/g, "");
  const number = Number(cleaned);
  return Number.isFinite(number) && number > 100 ? "100" : cleaned;
}
