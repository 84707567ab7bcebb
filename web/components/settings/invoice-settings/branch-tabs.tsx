"use client";

// The tabs that work on the server directly rather than through "Save
// settings": bill numbering (its next number), branch and personal UPI ids,
// and the WhatsApp delivery switch.
import { useCallback, useEffect, useState, type ReactNode } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { Button } from "@/components/ui/button";
import type { InvoiceKind } from "@/lib/offline/store/local-db-types";
import { cashierCodeInput, type InvoiceSettingsFormState } from "@/lib/settings/invoice-settings-form";
import {
  addStaffUpiAccount,
  fetchStaffUpiAccounts,
  fetchWhatsAppConfig,
  removeStaffUpiAccount,
  saveBranchUpi,
  saveBranchUpiQrFlag,
  saveUpiQrLabel,
  saveWhatsAppAutoSend,
  setDefaultStaffUpiAccount,
  setInvoiceCounter,
} from "@/lib/settings/settings-client";
import type { InvoiceCounter, SettingsBranch, StaffUpiAccount, WhatsAppConfig } from "@/lib/settings/settings-contract";
import { BILL_NUMBER_TEMPLATE_MAX, DEFAULT_BILL_NUMBER_TEMPLATE } from "@/lib/vocabulary/bill-number-template";

import { SelectField, SettingsCard, SwitchField, TextField } from "./form-parts";
import { INVOICE_SETTINGS_TEXTS } from "./invoice-settings-texts";

const T = INVOICE_SETTINGS_TEXTS;
const N = T.numbering;
const U = T.upi;
const W = T.whatsapp;

function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message.trim() !== "" ? error.message : fallback;
}

// ---------------------------------------------------------------------------
// Bill numbering

export interface NumberingTabProps {
  kind: InvoiceKind;
  form: InvoiceSettingsFormState;
  setForm: (update: (form: InvoiceSettingsFormState) => InvoiceSettingsFormState) => void;
  isManager: boolean;
  isBranchHead: boolean;
  seriesBranch: SettingsBranch | null;
  counter: InvoiceCounter | null;
  onCounter: (counter: InvoiceCounter) => void;
  previewNumber: string;
}

export function NumberingTab({ kind, form, setForm, isManager, isBranchHead, seriesBranch, counter, onCounter, previewNumber }: NumberingTabProps) {
  const [next, setNext] = useState("");
  const [result, setResult] = useState<{ ok: boolean; text: string } | null>(null);
  const canSetNext = isManager || (kind === "RETAIL" && isBranchHead);
  const scheme = form.numbering.scheme;

  const setNumber = async () => {
    setResult(null);
    try {
      const answer = await setInvoiceCounter(kind, next);
      onCounter(answer);
      setNext("");
      setResult({ ok: true, text: N.nextSet[kind](answer.next) });
    } catch (error) {
      // The server's refusal (a number already used) says more than the general failure.
      setResult({ ok: false, text: messageOf(error, N.setFailed) });
    }
  };

  return (
    <div className="flex flex-col gap-4">
      <SettingsCard title={N.title[kind]} description={N.description}>
        {seriesBranch ? (
          <p className="text-xs text-neutral-600" data-testid="series-branch">
            {form.scope === "global"
              ? N.globalSeries(seriesBranch.name ?? seriesBranch.code, seriesBranch.code)
              : N.branchSeries(seriesBranch.name ?? seriesBranch.code, seriesBranch.code, seriesBranch.isDefault)}
          </p>
        ) : null}
        <fieldset disabled={!isManager} className="flex flex-col gap-2">
          <legend className="text-sm font-medium">{N.scopeTitle}</legend>
          {(["global", "per_branch"] as const).map((scope) => (
            <label key={scope} className="flex items-start gap-2 text-sm">
              <input type="radio" name="scope" checked={form.scope === scope} onChange={() => setForm((current) => ({ ...current, scope }))} />
              <span>
                {N.scopes[scope].label}
                <span className="block text-xs text-neutral-600">{N.scopes[scope].help}</span>
              </span>
            </label>
          ))}
        </fieldset>
        <fieldset disabled={!isManager} className="flex flex-col gap-2">
          <legend className="text-sm font-medium">{N.schemeTitle}</legend>
          {(["continuous", "daily", "custom"] as const).map((choice) => (
            <label key={choice} className="flex items-start gap-2 text-sm">
              <input
                type="radio"
                name="scheme"
                checked={scheme === choice}
                onChange={() =>
                  setForm((current) => ({
                    ...current,
                    // Coming back to the continuous series preselects the yearly reset.
                    numbering: { scheme: choice, reset: choice === "continuous" && current.numbering.scheme !== "continuous" ? "fiscal_year" : current.numbering.reset },
                  }))
                }
              />
              <span>
                {N.schemes[choice].label}
                <span className="block text-xs text-neutral-600">{N.schemes[choice].help}</span>
              </span>
            </label>
          ))}
        </fieldset>
        {scheme === "continuous" ? (
          <fieldset disabled={!isManager} className="flex flex-col gap-2">
            <legend className="text-sm font-medium">{N.resetTitle}</legend>
            {(["fiscal_year", "never"] as const).map((reset) => (
              <label key={reset} className="flex items-start gap-2 text-sm">
                <input type="radio" name="reset" checked={form.numbering.reset === reset} onChange={() => setForm((current) => ({ ...current, numbering: { scheme: "continuous", reset } }))} />
                <span>
                  {N.resets[reset].label}
                  <span className="block text-xs text-neutral-600">{N.resets[reset].help}</span>
                </span>
              </label>
            ))}
          </fieldset>
        ) : null}
        <p className="text-xs text-neutral-600">{N.remember}</p>
        {scheme === "custom" ? (
          <div className="flex flex-col gap-1">
            <TextField
              label={N.customFormat}
              name="customFormat"
              value={form.customFormat}
              placeholder={DEFAULT_BILL_NUMBER_TEMPLATE}
              help={N.legend}
              disabled={!isManager}
              onChange={(value) => setForm((current) => ({ ...current, customFormat: value.slice(0, BILL_NUMBER_TEMPLATE_MAX) }))}
            />
            <p className="text-sm" data-testid="custom-format-preview">
              {N.preview(previewNumber)}
              {kind === "TAX" ? N.gstLength : ""}
            </p>
            {form.customFormat.includes("{CASHIER}") ? (
              <TextField
                label={T.receipt.cashierFallback}
                name="cashierCodeNumbering"
                value={form.cashierCode}
                placeholder="01"
                help={T.receipt.cashierFallbackHelp}
                disabled={!isManager}
                onChange={(value) => setForm((current) => ({ ...current, cashierCode: cashierCodeInput(value) }))}
              />
            ) : null}
          </div>
        ) : null}
      </SettingsCard>
      <SettingsCard title={N.setNext[kind]}>
        <div className="flex items-end gap-2">
          <div className="flex-1">
            <TextField
              label={N.setNext[kind]}
              name="nextNumber"
              inputMode="numeric"
              value={next}
              placeholder={counter ? String(counter.next) : undefined}
              disabled={!canSetNext}
              onChange={setNext}
            />
          </div>
          <Button type="button" onClick={setNumber} disabled={!canSetNext}>
            {N.set}
          </Button>
        </div>
        {result ? (
          <p role={result.ok ? "status" : "alert"} className={result.ok ? "text-sm text-emerald-700" : "text-sm text-red-600"}>
            {result.text}
          </p>
        ) : null}
        <p className="text-xs text-neutral-600">
          {N.reuseNote}
          {!isManager && kind === "RETAIL" ? N.taxOwnerOnly : ""}
        </p>
      </SettingsCard>
    </div>
  );
}

// ---------------------------------------------------------------------------
// UPI

/** The branch UPI id field's form name, by which Save reads what it holds. */
const BRANCH_UPI_FIELD = "branchUpiVpa";

export interface UpiTabProps {
  kind: InvoiceKind;
  isManager: boolean;
  upiQrLabel: string;
  branches: SettingsBranch[];
  reloadBranches: () => void;
  currentBranchId: string | null;
  staffId: string | null;
}

export function UpiTab({ kind, isManager, upiQrLabel, branches, reloadBranches, currentBranchId, staffId }: UpiTabProps) {
  const { toast } = useToast();
  const [label, setLabel] = useState(upiQrLabel);
  const [editing, setEditing] = useState<{ id: string; vpa: string } | null>(null);
  useEffect(() => setLabel(upiQrLabel), [upiQrLabel]);

  const tell = (title: string, ok: boolean, description?: string) =>
    toast({ title, variant: ok ? "success" : "destructive", ...(description ? { description } : {}) });

  const saveLabel = async () => {
    try {
      await saveUpiQrLabel(kind, label);
      tell(U.qrLabelSaved, true);
    } catch {
      tell(U.qrLabelFailed, false);
    }
  };
  // The id is read from the field as it stands when Save is pressed: keys
  // typed a moment before may not have reached the state of this render.
  const saveBranch = async (vpa: string) => {
    if (!editing) return;
    try {
      await saveBranchUpi(editing.id, vpa);
      setEditing(null);
      tell(U.branchSaved, true);
      reloadBranches();
    } catch (error) {
      tell(U.branchFailed, false, messageOf(error, ""));
    }
  };
  const setQr = async (branch: SettingsBranch, show: boolean) => {
    try {
      await saveBranchUpiQrFlag(branch.id, show);
      reloadBranches();
    } catch {
      tell(U.qrFlagFailed, false);
    }
  };

  return (
    <div className="flex flex-col gap-4">
      <p className="text-sm text-neutral-600">{U.intro}</p>
      {isManager ? (
        <>
          <SettingsCard title={U.qrLabel}>
            <TextField label={U.qrLabel} name="upiQrLabel" value={label} placeholder={U.qrLabelDefault} help={U.qrLabelHelp} onChange={(value) => setLabel(value.slice(0, 80))} />
            <div>
              <Button type="button" variant="outline" onClick={saveLabel}>
                {U.saveQrLabel}
              </Button>
            </div>
          </SettingsCard>
          <SettingsCard title={U.branchTitle}>
            {branches.length === 0 ? <p className="text-sm">{U.noBranches}</p> : null}
            {branches.map((branch) => (
              <div key={branch.id} className="flex flex-col gap-2 border-b pb-2" data-testid="branch-upi-row">
                <div className="flex items-center gap-2 text-sm">
                  <span className="font-medium">{branch.name ?? branch.code}</span>
                  <span className="text-neutral-500">{branch.code}</span>
                  {branch.isDefault ? <span className="rounded bg-neutral-100 px-1 text-xs">{U.defaultMark}</span> : null}
                </div>
                {editing?.id === branch.id ? (
                  <form
                    className="flex items-end gap-2"
                    onSubmit={(event) => {
                      event.preventDefault();
                      const typed = new FormData(event.currentTarget).get(BRANCH_UPI_FIELD);
                      void saveBranch(typeof typed === "string" ? typed : editing.vpa);
                    }}
                  >
                    <TextField label={U.idField} name={BRANCH_UPI_FIELD} value={editing.vpa} onChange={(vpa) => setEditing({ id: branch.id, vpa })} />
                    <Button type="button" variant="outline" onClick={() => setEditing(null)}>
                      {U.cancel}
                    </Button>
                    <Button type="submit">{U.save}</Button>
                  </form>
                ) : (
                  <div className="flex items-center gap-2 text-sm">
                    <span>{branch.defaultUpiVpa ?? U.notSet}</span>
                    <Button type="button" variant="outline" size="sm" onClick={() => setEditing({ id: branch.id, vpa: branch.defaultUpiVpa ?? "" })}>
                      {U.edit}
                    </Button>
                  </div>
                )}
                {branch.defaultUpiVpa ? (
                  <SwitchField label={U.showQr} help={U.showQrHelp} checked={branch.defaultShowUpiQrOnInvoice === true} onChange={(show) => void setQr(branch, show)} />
                ) : null}
              </div>
            ))}
            <p className="text-xs text-neutral-600">{U.branchNote}</p>
          </SettingsCard>
        </>
      ) : (
        <p className="text-sm text-neutral-600">{U.branchOwnerOnly}</p>
      )}
      <SettingsCard title={U.mineTitle}>
        {staffId ? <MyUpiAccounts staffId={staffId} currentBranchId={currentBranchId} tell={tell} /> : <p className="text-sm">{U.noStaff}</p>}
      </SettingsCard>
    </div>
  );
}

function MyUpiAccounts({
  staffId,
  currentBranchId,
  tell,
}: {
  staffId: string;
  currentBranchId: string | null;
  tell: (title: string, ok: boolean, description?: string) => void;
}) {
  const [accounts, setAccounts] = useState<StaffUpiAccount[] | null>(null);
  const [vpa, setVpa] = useState("");
  const [label, setLabel] = useState("");
  const [where, setWhere] = useState<"all" | "branch">("all");

  const load = useCallback(async () => {
    try {
      setAccounts(await fetchStaffUpiAccounts(staffId));
    } catch {
      setAccounts([]);
      tell(U.loadFailed, false);
    }
  }, [staffId, tell]);
  useEffect(() => {
    void load();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- loads once per staff member
  }, [staffId]);

  const act = async (action: () => Promise<void>, ok: string | null, failed: string) => {
    try {
      await action();
      if (ok) tell(ok, true);
      await load();
    } catch (error) {
      tell(failed, false, messageOf(error, ""));
    }
  };

  if (accounts === null) return <p className="text-sm">{U.loadingMine}</p>;
  return (
    <div className="flex flex-col gap-2">
      <p className="text-xs text-neutral-600">{U.mineIntro}</p>
      {accounts.length === 0 ? <p className="text-sm">{U.noneYet}</p> : null}
      {accounts.map((account) => (
        <div key={account.id} className="flex items-center gap-2 text-sm">
          <span className="font-medium">{account.label ?? ""}</span>
          <span>{account.upiVpa}</span>
          {account.isDefault ? (
            <span className="text-xs text-emerald-700">{U.defaultOnBill}</span>
          ) : (
            <Button type="button" size="sm" variant="outline" onClick={() => act(() => setDefaultStaffUpiAccount(account), null, U.defaultFailed)}>
              {U.setDefault}
            </Button>
          )}
          <Button type="button" size="sm" variant="outline" onClick={() => act(() => removeStaffUpiAccount(account), U.removed, U.removeFailed)}>
            {U.remove}
          </Button>
        </div>
      ))}
      <div className="grid gap-2 sm:grid-cols-3">
        <TextField label={U.labelField} value={label} onChange={(value) => setLabel(value.slice(0, 40))} />
        <TextField label={U.idField} value={vpa} onChange={setVpa} />
        <SelectField
          label={U.add}
          value={where}
          options={[
            { value: "all", label: U.allBranches },
            { value: "branch", label: U.thisBranch },
          ]}
          onChange={setWhere}
        />
      </div>
      <div>
        <Button
          type="button"
          onClick={() =>
            act(
              () =>
                addStaffUpiAccount({
                  staffId,
                  branchId: where === "branch" ? currentBranchId : null,
                  upiVpa: vpa,
                  label,
                  isFirst: accounts.length === 0,
                }).then(() => {
                  setVpa("");
                  setLabel("");
                }),
              U.added,
              U.saveFailed,
            )
          }
        >
          {U.add}
        </Button>
      </div>
      <p className="text-xs text-neutral-600">{U.severalNote}</p>
    </div>
  );
}

// ---------------------------------------------------------------------------
// WhatsApp

export function WhatsAppTab({ isManager, logLink }: { isManager: boolean; /** "View delivery log", linking to the branch's page. */ logLink: ReactNode }) {
  const { toast } = useToast();
  const [config, setConfig] = useState<WhatsAppConfig | null | "failed">(null);
  useEffect(() => {
    let live = true;
    fetchWhatsAppConfig()
      .then((answer) => live && setConfig(answer))
      .catch(() => live && setConfig("failed"));
    return () => {
      live = false;
    };
  }, []);

  const autoSend = async (value: boolean) => {
    if (config === null || config === "failed") return;
    try {
      await saveWhatsAppAutoSend(value);
      setConfig({ ...config, autoSendInvoices: value });
      toast({ title: W.saved, variant: "success" });
    } catch {
      toast({ title: W.failed, variant: "destructive" });
    }
  };

  return (
    <SettingsCard title={W.title} description={W.description}>
      {config === null ? (
        <p className="text-sm">{W.loading}</p>
      ) : config === "failed" || !config.configured ? (
        <p className="text-sm">{W.notProvisioned}</p>
      ) : (
        <div className="flex flex-col gap-2 text-sm">
          <p className="font-medium">{W.delivery}</p>
          <p>{config.enabled ? W.active : W.disabled}</p>
          {config.templateName ? <p>{W.template(config.templateName, config.displaySenderLabel)}</p> : null}
          <p>{W.quota(config.usage.used, config.usage.quota)}</p>
          <SwitchField
            label={W.autoSend}
            help={W.autoSendHelp}
            checked={config.autoSendInvoices}
            disabled={!config.enabled || !isManager}
            onChange={(value) => void autoSend(value)}
          />
          {logLink}
        </div>
      )}
    </SettingsCard>
  );
}
