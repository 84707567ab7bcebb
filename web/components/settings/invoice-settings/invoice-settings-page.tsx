"use client";

// The invoice settings page of one bill kind: the form over the active
// organisation's settings, its tabs, the save sequence and the live preview.
// Only a manager may save; the page shows everybody else the same form
// disabled, and the server refuses them as well.
import { usePathname, useRouter } from "next/navigation";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { useGuardedRun, useUnsavedChangesGuard } from "@/components/providers/unsaved-changes";
import { useToast } from "@/components/providers/toast-provider";
import { useRetailBillAccess } from "@/hooks/use-dev-mode";
import { CardMachineEditor, type CardMachineEditorHandle } from "@/components/settings/card-machine-editor";
import { AppLink } from "@/components/ui/app-link";
import { AppVersionBadge } from "@/components/ui/app-version-badge";
import { Button } from "@/components/ui/button";
import { InlineAlert } from "@/components/ui/inline-alert";
import { isOrgManager } from "@/lib/access/org-permissions";
import { useCurrentBranchId } from "@/hooks/use-current-branch";
import { getActiveOrganizationId } from "@/lib/api/api-client";
import { shouldUseLocalApi } from "@/lib/api/api-handoffs";
import { stableSnapshot } from "@/lib/frame/unsaved-changes";
import { previewBillNumber } from "@/lib/offline/writes/bill-number-preview";
import { fetchBooksStatus } from "@/lib/offline/sync/books-status";
import { storeCodeFromName } from "@/lib/offline/writes/local-bill-number";
import { peekLocalBillSequence } from "@/lib/offline/writes/offline-writes";
import type { InvoiceKind } from "@/lib/offline/store/local-db-types";
import { writeDevicePrinterConfig } from "@/lib/printing/printer-config";
import { useAuthStore } from "@/lib/session/auth-store";
import { isCardMachineOffered } from "@/lib/settings/card-machine-offer";
import {
  formSnapshotValue,
  formStateFromSettings,
  invoiceSettingsFromForm,
  validateInvoiceSettingsForm,
  type InvoiceSettingsFormState,
} from "@/lib/settings/invoice-settings-form";
import {
  fetchInvoiceCounter,
  fetchSettingsBranches,
  saveInvoiceSettings,
  saveWholesaleInvoiceColumns,
} from "@/lib/settings/settings-client";
import { invoiceApiBase, type InvoiceCounter, type SettingsBranch } from "@/lib/settings/settings-contract";
import { navigateBundledShellRoute } from "@/lib/shell/native-bridge";
import { branchKeyFromPath, shopBranchPath } from "@/lib/shell/shop-branch";
import { cn } from "@/lib/utils";

import { NumberingTab, UpiTab, WhatsAppTab } from "./branch-tabs";
import { CheckoutTab, ReceiptTab, ShopTab, type CheckoutCardHandle } from "./form-tabs";
import { InvoiceSettingsPreview } from "./invoice-settings-preview";
import { INVOICE_SETTINGS_TEXTS, type InvoiceSettingsTab } from "./invoice-settings-texts";
import { PrintingTab } from "./printing-tab";

const T = INVOICE_SETTINGS_TEXTS;

function errorText(error: unknown): string | null {
  return error instanceof Error && error.message.trim() !== "" ? error.message : null;
}

export function InvoiceSettingsPage({ kind }: { kind: InvoiceKind }) {
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const orgName = useAuthStore((state) => state.activeOrganizationName);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const shopSector = useAuthStore((state) => state.activeShopSector ?? null);
  const role = useAuthStore((state) => state.role);
  const staffId = useAuthStore((state) => state.linkedStaffId ?? null);
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const pathname = usePathname();
  const branchKey = branchKeyFromPath(pathname ?? "") ?? "_";
  const { toast } = useToast();
  const guardedRun = useGuardedRun();
  const router = useRouter();
  const retailAccess = useRetailBillAccess();

  const isManager = isOrgManager(role);
  const wholesale = businessType === "WHOLESALE";
  const cardOffered = isCardMachineOffered(businessType);

  const [form, setFormState] = useState<InvoiceSettingsFormState | null>(null);
  const [baseline, setBaseline] = useState<string>("");
  const [discards, setDiscards] = useState(0);
  const [tab, setTab] = useState<InvoiceSettingsTab>("shop");
  const [saving, setSaving] = useState(false);
  const [alert, setAlert] = useState<string | null>(null);
  const [branches, setBranches] = useState<SettingsBranch[]>([]);
  const [counter, setCounter] = useState<InvoiceCounter | null>(null);
  const savingRef = useRef(false);
  const cardEditor = useRef<CardMachineEditorHandle>(null);
  const checkoutCard = useRef<CheckoutCardHandle>(null);
  const currentBranchId = useCurrentBranchId();

  // The form follows the stored settings, the kind and a discard; a save in
  // progress refills it itself, so edits survive a save that fails half-way.
  useEffect(() => {
    if (savingRef.current) return;
    const state = formStateFromSettings(orgSettings, kind, wholesale);
    setFormState(state);
    setBaseline(stableSnapshot(formSnapshotValue(state)));
  }, [orgSettings, kind, wholesale, discards]);

  // Retail bills are not open on this device: their settings page leads to the tax one.
  const retailClosed = kind === "RETAIL" && retailAccess.ready && !retailAccess.canAccess;
  useEffect(() => {
    if (!retailClosed) return;
    const taxPage = shopBranchPath(branchKey, "/invoices/settings");
    if (!navigateBundledShellRoute(taxPage)) router.replace(taxPage);
  }, [retailClosed, branchKey, router]);

  useEffect(() => {
    if (tab === "card" && !cardOffered) setTab("shop");
  }, [tab, cardOffered]);

  const loadBranches = useCallback(() => {
    fetchSettingsBranches()
      .then(setBranches)
      .catch(() => setBranches([]));
  }, []);
  useEffect(() => loadBranches(), [loadBranches, organizationId]);

  const currentBranch = branches.find((branch) => branch.id === currentBranchId) ?? null;
  const defaultBranch = branches.find((branch) => branch.isDefault) ?? branches[0] ?? null;
  const isBranchHead = staffId !== null && currentBranch?.headStaffId === staffId;
  const seriesBranch = form?.scope === "global" ? defaultBranch : (currentBranch ?? defaultBranch);

  useEffect(() => {
    if (!isManager && !isBranchHead) return;
    let live = true;
    fetchInvoiceCounter(kind)
      .then((answer) => live && setCounter(answer))
      .catch(() => live && setCounter(null));
    return () => {
      live = false;
    };
  }, [kind, isManager, isBranchHead, currentBranchId, form?.scope]);

  // Where this device numbers the bills it saves, the preview counts on from its own counter.
  const deviceNumbers = shouldUseLocalApi(invoiceApiBase(kind), "POST");
  const [deviceNext, setDeviceNext] = useState<number | null>(null);
  useEffect(() => {
    if (!deviceNumbers || !organizationId) {
      setDeviceNext(null);
      return;
    }
    let live = true;
    peekLocalBillSequence(organizationId, kind)
      .then((sequence) => live && setDeviceNext(sequence))
      .catch(() => live && setDeviceNext(null));
    return () => {
      live = false;
    };
  }, [deviceNumbers, organizationId, kind]);

  const setForm = useCallback((update: (current: InvoiceSettingsFormState) => InvoiceSettingsFormState) => {
    setFormState((current) => (current ? update(current) : current));
  }, []);

  const dirty = form !== null && isManager && tab !== "checkout" && stableSnapshot(formSnapshotValue(form)) !== baseline;

  const save = async (): Promise<boolean> => {
    if (!form || !isManager) return false;
    const invalid = validateInvoiceSettingsForm(form.fields, kind);
    if (invalid) {
      setAlert(invalid);
      return false;
    }
    setAlert(null);
    setSaving(true);
    savingRef.current = true;
    let settingsSaved = false;
    try {
      if (tab === "checkout") await checkoutCard.current?.save();
      const saved = await saveInvoiceSettings(kind, {
        invoice: invoiceSettingsFromForm(form.fields, kind, cardEditor.current?.typedSecrets() ?? {}),
        numbering: form.numbering,
        customFormat: form.customFormat,
        scope: form.scope,
        printers: { ...form.printers },
        upiQrLabel: form.upiQrLabel,
        billingView: form.billingView,
        cashierCode: form.cashierCode,
        adminPolicy: form.adminPolicy,
      });
      settingsSaved = true;
      // The keys went out in that one request; nothing keeps them.
      cardEditor.current?.clearTypedSecrets();
      const orgId = organizationId ?? getActiveOrganizationId();
      if (wholesale && kind === "TAX" && form.columns && orgId) {
        try {
          await saveWholesaleInvoiceColumns(orgId, form.columns);
        } catch (error) {
          throw new Error(T.partlySaved(T.columnsStep, errorText(error) ?? T.saveFailed));
        }
      }
      try {
        await useAuthStore.getState().bootstrap();
        if (kind === "TAX" && orgId) await fetchBooksStatus(orgId);
      } catch {
        // The settings are saved; the session catches up on its next refresh.
      }
      writeDevicePrinterConfig(form.printers);
      const stored = formStateFromSettings(useAuthStore.getState().activeOrgSettings ?? saved, kind, wholesale);
      setFormState(stored);
      setBaseline(stableSnapshot(formSnapshotValue(stored)));
      toast({ title: tab === "checkout" ? T.checkoutSaved : T.saved[kind], variant: "success" });
      return true;
    } catch (error) {
      // What was saved stays saved: the baseline moves to it, the form keeps the edits.
      if (settingsSaved) {
        const stored = formStateFromSettings(useAuthStore.getState().activeOrgSettings, kind, wholesale);
        setBaseline(stableSnapshot(formSnapshotValue(stored)));
      }
      const message = errorText(error);
      setAlert(settingsSaved || message === T.checkout.saveFailed ? (message ?? T.saveFailed) : T.saveFailed);
      return false;
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  useUnsavedChangesGuard({
    isDirty: dirty,
    save,
    discard: () => setDiscards((count) => count + 1),
    message: T.unsaved,
  });

  const previewNumber = useMemo(() => {
    if (!form) return "";
    // Where this device numbers the bills, it shows no number before it knows the shop's counter, as the bill's own preview does.
    if (deviceNumbers && deviceNext === null) return "";
    return previewBillNumber({
      kind,
      orgName,
      storeCode: form.fields.storeCode,
      numbering: form.numbering,
      customFormat: form.customFormat,
      // Bills made on this device carry its own count, not the server's counter.
      next: deviceNext ?? counter?.next ?? 1,
      cashierCode: form.cashierCode,
    });
  }, [form, kind, orgName, deviceNumbers, deviceNext, counter?.next]);

  const previewUpi = useMemo(
    () => ({ vpa: seriesBranch?.defaultUpiVpa ?? null, showQr: seriesBranch?.defaultShowUpiQrOnInvoice }),
    [seriesBranch?.defaultUpiVpa, seriesBranch?.defaultShowUpiQrOnInvoice],
  );

  if (!form || retailClosed) {
    return <p className="p-6 text-sm text-neutral-600">{T.loading}</p>;
  }

  const disabled = !isManager || saving;
  const otherKind: InvoiceKind = kind === "TAX" ? "RETAIL" : "TAX";
  const tabs = T.tabs.filter((entry) => entry.id !== "card" || cardOffered);
  const shopName = form.fields.displayName.trim() || orgName || "";

  return (
    <div className="flex flex-col gap-4 p-4" data-invoice-settings-kind={kind}>
      <header className="flex flex-col gap-2 sm:flex-row sm:items-start sm:justify-between">
        <div>
          <AppLink className="text-sm underline" href={shopBranchPath(branchKey, kind === "TAX" ? "/invoices" : "/invoices/retail")}>
            {T.back[kind]}
          </AppLink>
          <h1 className="text-2xl font-semibold">{T.title[kind]}</h1>
          <p className="text-sm text-neutral-600">{T.subtitle}</p>
        </div>
        <div className="flex items-center gap-2">
          <AppVersionBadge />
          <AppLink
            className="text-sm underline"
            data-testid="invoice-kind-switch"
            href={shopBranchPath(branchKey, otherKind === "RETAIL" ? "/invoices/settings/retail" : "/invoices/settings")}
          >
            {T.switchTo[kind]}
          </AppLink>
          <Button type="button" onClick={() => void save()} disabled={disabled}>
            {saving ? T.saving : T.save}
          </Button>
        </div>
      </header>
      {!isManager ? <InlineAlert warning={T.ownerOnly} /> : null}
      {alert ? <InlineAlert error={alert} /> : null}
      <div role="tablist" className="flex flex-wrap gap-1">
        {tabs.map((entry) => (
          <button
            key={entry.id}
            type="button"
            role="tab"
            aria-selected={tab === entry.id}
            title={entry.label}
            className={cn("rounded-md px-3 py-1 text-sm", tab === entry.id ? "bg-neutral-900 text-white" : "bg-neutral-100")}
            onClick={() => guardedRun(() => setTab(entry.id))}
          >
            <span className="hidden sm:inline">{entry.label}</span>
            <span className="sm:hidden">{entry.short}</span>
          </button>
        ))}
      </div>
      <div className="grid gap-6 lg:grid-cols-[minmax(0,1fr)_minmax(0,1fr)]">
        <div role="tabpanel" className="min-w-0">
          {tab === "checkout" ? <CheckoutTab form={form} setForm={setForm} isManager={isManager} ref={checkoutCard} /> : null}
          {tab === "shop" ? (
            <ShopTab
              kind={kind}
              form={form}
              setForm={setForm}
              disabled={disabled}
              orgName={orgName}
              logoNote={
                <AppLink className="underline" href={T.shop.organizationSettingsHref}>
                  {T.shop.logoNote}
                </AppLink>
              }
            />
          ) : null}
          {tab === "receipt" ? (
            <ReceiptTab
              kind={kind}
              form={form}
              setForm={setForm}
              disabled={disabled}
              storeCodePlaceholder={storeCodeFromName(orgName)}
              nextBillNumber={previewNumber}
            />
          ) : null}
          {tab === "printing" ? <PrintingTab form={form} setForm={setForm} disabled={disabled} orgSettings={orgSettings} shopName={shopName} /> : null}
          {tab === "numbering" ? (
            <NumberingTab
              kind={kind}
              form={form}
              setForm={setForm}
              isManager={isManager}
              isBranchHead={isBranchHead}
              seriesBranch={seriesBranch}
              counter={counter}
              onCounter={setCounter}
              previewNumber={previewNumber}
            />
          ) : null}
          {tab === "card" && cardOffered ? (
            <CardMachineEditor
              businessType={businessType}
              value={form.fields.paymentTerminal}
              disabled={disabled}
              onChange={(paymentTerminal) => setForm((current) => ({ ...current, fields: { ...current.fields, paymentTerminal } }))}
              ref={cardEditor}
            />
          ) : null}
          {tab === "upi" ? (
            <UpiTab
              kind={kind}
              isManager={isManager}
              upiQrLabel={form.upiQrLabel}
              branches={branches}
              reloadBranches={loadBranches}
              currentBranchId={currentBranchId}
              staffId={staffId}
            />
          ) : null}
          {tab === "whatsapp" ? (
            <WhatsAppTab
              isManager={isManager}
              logLink={
                <AppLink className="underline" href={shopBranchPath(branchKey, T.whatsapp.logPath)}>
                  {T.whatsapp.log}
                </AppLink>
              }
            />
          ) : null}
        </div>
        <InvoiceSettingsPreview
          kind={kind}
          orgName={orgName}
          orgSettings={orgSettings}
          fields={form.fields}
          billNumber={previewNumber}
          wholesale={wholesale}
          shopSector={shopSector}
          upi={previewUpi}
          upiQrLabel={form.upiQrLabel}
        />
      </div>
    </div>
  );
}
