"use client";
// "Return to supplier": received bundles go back to their vendor behind the
// return PIN. The PIN that unlocked the session stays in session storage
// (never on screen again) and goes with every return, which the server checks.
import { useCallback, useEffect, useState, type FormEvent } from "react";

import { CameraScanButton } from "@/components/billing/camera-scan-button";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { FieldError } from "@/components/ui/field-error";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { NativeSelect } from "@/components/ui/native-select";
import { PageContainer } from "@/components/ui/page-container";
import { useWholesalePackagingFlags } from "@/hooks/use-wholesale-packaging-flags";
import { useAuthStore } from "@/lib/session/auth-store";
import { loadSuppliers, type WarehouseSupplier } from "@/lib/warehouse/bundle-calls";
import {
  createOrgReturnPin,
  keepSessionReturnPin,
  loadOrgPinConfigured,
  lockReturns,
  NO_SUPPLIER_REASON,
  newSupplierReturnEventId,
  pinInput,
  prepareReturn,
  returnPanel,
  sendSupplierReturn,
  sessionReturnPin,
  setupPinProblem,
  supplierChoice,
  SUPPLIER_RETURN_REASON_ORDER,
  SUPPLIERS_PAGE_PATH,
  SUPPLIER_RETURN_TEXTS as TEXTS,
  unlockPinProblem,
  verifyReturnPin,
  type SupplierReturnReason,
  type SupplierReturnResult,
} from "@/lib/warehouse/supplier-returns";

import { ScanInput } from "./scan-input";
import { ScanResultPanel } from "./scan-result-panel";

function PinField({ id, label, value, onChange, onEnter }: { id: string; label: string; value: string; onChange: (value: string) => void; onEnter?: () => void }) {
  return (
    <div className="flex flex-col gap-1">
      <Label htmlFor={id}>{label}</Label>
      <Input
        id={id}
        type="password"
        inputMode="numeric"
        autoComplete="off"
        maxLength={6}
        value={value}
        onChange={(event) => onChange(pinInput(event.target.value))}
        onKeyDown={(event) => {
          if (event.key === "Enter" && onEnter) {
            event.preventDefault();
            onEnter();
          }
        }}
      />
    </div>
  );
}

export function SupplierReturnPage() {
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const { bundleSuppliersEnabled } = useWholesalePackagingFlags();
  // The stored PIN is read once mounted: the static page is the same for everyone.
  const [unlocked, setUnlocked] = useState(false);
  const [orgPinConfigured, setOrgPinConfigured] = useState<boolean | null>(null);
  const [newPin, setNewPin] = useState("");
  const [confirmPin, setConfirmPin] = useState("");
  const [setupError, setSetupError] = useState<string | null>(null);
  const [pin, setPin] = useState("");
  const [unlockError, setUnlockError] = useState<string | null>(null);
  const [pinBusy, setPinBusy] = useState(false);

  const [reason, setReason] = useState<SupplierReturnReason>("DEFECTIVE");
  const [note, setNote] = useState("");
  const [supplierId, setSupplierId] = useState("");
  const [suppliers, setSuppliers] = useState<WarehouseSupplier[]>([]);
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<SupplierReturnResult | null>(null);

  useEffect(() => {
    setUnlocked(sessionReturnPin() !== null);
    if (!organizationId) return;
    let live = true;
    void loadOrgPinConfigured().then((configured) => {
      if (live) setOrgPinConfigured(configured);
    });
    return () => {
      live = false;
    };
  }, [organizationId]);

  // A bundle refused for having no supplier needs the directory even with
  // suppliers switched off: a choice from it is the only way to return it.
  const refusedForSupplier = result !== null && !result.success && result.reason === NO_SUPPLIER_REASON;
  useEffect(() => {
    if (!unlocked || !(bundleSuppliersEnabled || refusedForSupplier)) return;
    let live = true;
    void loadSuppliers().then((outcome) => {
      if (live && outcome.ok) setSuppliers(outcome.value);
    });
    return () => {
      live = false;
    };
  }, [unlocked, bundleSuppliersEnabled, refusedForSupplier]);

  function unlockWith(value: string): void {
    keepSessionReturnPin(value);
    setPin("");
    setNewPin("");
    setConfirmPin("");
    setUnlocked(true);
  }

  async function createPin(event: FormEvent<HTMLFormElement>): Promise<void> {
    event.preventDefault();
    if (pinBusy) return;
    const problem = setupPinProblem(newPin, confirmPin);
    setSetupError(problem);
    if (problem) return;
    setPinBusy(true);
    const outcome = await createOrgReturnPin(newPin);
    setPinBusy(false);
    if (!outcome.ok) {
      setSetupError(outcome.message);
      return;
    }
    setOrgPinConfigured(true);
    unlockWith(newPin);
  }

  async function unlock(): Promise<void> {
    if (pinBusy) return;
    const problem = unlockPinProblem(pin);
    setUnlockError(problem);
    if (problem) return;
    setPinBusy(true);
    const outcome = await verifyReturnPin(pin);
    setPinBusy(false);
    if (!outcome.ok) {
      setUnlockError(outcome.message);
      return;
    }
    unlockWith(pin);
  }

  function lock(): void {
    lockReturns();
    setUnlocked(false);
    setResult(null);
  }

  const submit = useCallback(
    async (raw: string) => {
      if (busy) return;
      const prepared = prepareReturn({ code: raw, reason, note, supplierId }, sessionReturnPin(), newSupplierReturnEventId());
      if (prepared === null) return;
      // The result panel keeps the code; the field is emptied whatever the
      // outcome, so the next scan is not typed onto a refused one.
      setCode("");
      if ("result" in prepared) {
        setResult(prepared.result);
        return;
      }
      setBusy(true);
      const answer = await sendSupplierReturn(prepared.request);
      setBusy(false);
      setResult(answer);
    },
    [busy, note, reason, supplierId],
  );

  const panel = result ? returnPanel(result) : null;
  const choice = supplierChoice({ suppliersEnabled: bundleSuppliersEnabled, directorySize: suppliers.length, lastResult: result });

  const unlockBox = (
    <form
      className="flex flex-col gap-3 rounded-lg border p-4 dark:border-neutral-800"
      onSubmit={(event) => {
        event.preventDefault();
        void unlock();
      }}
    >
      <h2 className="font-semibold">{orgPinConfigured === false ? TEXTS.unlockBeside : TEXTS.unlockTitle}</h2>
      <p className="text-sm text-neutral-600 dark:text-neutral-400">{TEXTS.unlockHint}</p>
      <PinField id="return-pin" label={TEXTS.pin} value={pin} onChange={setPin} onEnter={() => void unlock()} />
      <FieldError text={unlockError} />
      <Button type="submit" disabled={pinBusy}>
        {TEXTS.unlock}
      </Button>
    </form>
  );

  return (
    <PageContainer>
      <div className="mx-auto flex max-w-xl flex-col gap-4">
        <div>
          <h1 className="text-xl font-semibold">{TEXTS.title}</h1>
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{TEXTS.intro}</p>
        </div>

        {!unlocked ? (
          <div className="flex flex-col gap-4">
            {orgPinConfigured === false ? (
              <form className="flex flex-col gap-3 rounded-lg border p-4 dark:border-neutral-800" onSubmit={(event) => void createPin(event)}>
                <h2 className="font-semibold">{TEXTS.setupTitle}</h2>
                <p className="text-sm text-neutral-600 dark:text-neutral-400">{TEXTS.setupHint}</p>
                <PinField id="return-pin-new" label={TEXTS.newPin} value={newPin} onChange={setNewPin} />
                <PinField id="return-pin-confirm" label={TEXTS.confirmPin} value={confirmPin} onChange={setConfirmPin} />
                <FieldError text={setupError} />
                <Button type="submit" disabled={pinBusy || newPin.length < 4}>
                  {TEXTS.createAndUnlock}
                </Button>
              </form>
            ) : null}
            {unlockBox}
          </div>
        ) : (
          <div className="flex flex-col gap-4">
            <div className="flex items-center justify-between rounded-lg border border-green-300 bg-green-50 px-4 py-2 text-green-900 dark:border-green-800 dark:bg-green-950 dark:text-green-100">
              <span className="font-medium">{TEXTS.unlocked}</span>
              <Button type="button" variant="outline" size="sm" onClick={lock}>
                {TEXTS.lock}
              </Button>
            </div>
            <NativeSelect<SupplierReturnReason>
              label={TEXTS.reason}
              value={reason}
              options={SUPPLIER_RETURN_REASON_ORDER.map((key) => ({ value: key, label: TEXTS.reasons[key] }))}
              onChange={setReason}
            />
            {reason === "OTHER" ? (
              <div className="flex flex-col gap-1">
                <Label htmlFor="return-note">{TEXTS.note}</Label>
                <Input id="return-note" value={note} placeholder={TEXTS.notePlaceholder} maxLength={500} onChange={(event) => setNote(event.target.value)} />
              </div>
            ) : null}
            {choice === "optional" || choice === "list" ? (
              <NativeSelect
                label={choice === "list" ? TEXTS.supplierToReturnTo : TEXTS.supplierOverride}
                value={supplierId}
                options={[{ value: "", label: TEXTS.fromBundle }, ...suppliers.map((supplier) => ({ value: supplier.id, label: supplier.name }))]}
                onChange={setSupplierId}
              />
            ) : null}
            {choice === "list" && supplierId === "" ? <p className="text-sm text-amber-800 dark:text-amber-200">{TEXTS.chooseSupplier}</p> : null}
            {choice === "empty" ? (
              <p className="text-sm text-amber-800 dark:text-amber-200">
                {TEXTS.noSuppliersYet}{" "}
                <AppLink className="underline" href={SUPPLIERS_PAGE_PATH}>
                  {TEXTS.addSupplier}
                </AppLink>
              </p>
            ) : null}
            <div className="flex flex-col gap-1">
              <span className="text-xs font-medium text-neutral-600 dark:text-neutral-400">{TEXTS.bundleBarcode}</span>
              <div className="flex items-center gap-2">
                <ScanInput
                  value={code}
                  onChange={setCode}
                  onSubmit={submit}
                  disabled={busy}
                  placeholder={TEXTS.scanPlaceholder}
                  aria-label={TEXTS.bundleBarcode}
                  refocusWhen={[result]}
                  className="flex-1"
                />
                <CameraScanButton onCode={(read) => void submit(read)} showLabel={false} />
              </div>
            </div>
            <Button type="button" disabled={busy} onClick={() => void submit(code)}>
              {busy ? TEXTS.busy : TEXTS.submit}
            </Button>
            {panel ? (
              <ScanResultPanel tone={panel.tone} testId="return-result">
                <p className="text-2xl font-semibold">{panel.message}</p>
                <dl className="mt-2 grid grid-cols-[auto_1fr] gap-x-3 text-sm">
                  {panel.rows.map((row) => (
                    <div key={row.label} className="contents">
                      <dt className="opacity-70">{row.label}</dt>
                      <dd>{row.value}</dd>
                    </div>
                  ))}
                </dl>
                {panel.status ? <p className="mt-2 text-sm">{panel.status}</p> : null}
              </ScanResultPanel>
            ) : null}
          </div>
        )}
      </div>
    </PageContainer>
  );
}
