"use client";

// The "Printing" tab: paper, margin, copies and paise for the kind; the
// direct printer configuration with this device's printer names; and the
// printer tests.
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { Button } from "@/components/ui/button";
import { isThermalPaper, type PaperSize, type ThermalPaper } from "@/lib/printing/print-layout";
import {
  mergeDirectPrinterConfig,
  readDevicePrinterIds,
  writeDevicePrinterIds,
  type DevicePrinterIds,
  type DirectPrinterConfig,
  type LabelLanguage,
  type PrinterConnection,
  type PrintMode,
} from "@/lib/printing/printer-config";
import { sendTestCard, sendTestLabel, sendTestReceipt } from "@/lib/printing/printer-tests";
import { listDesktopPrinters, pagePrintTransport, type PrinterListEntry } from "@/lib/printing/print-transport";
import { isCapacitorAndroid, isNativeShell } from "@/lib/shell/native-bridge";
import { withPaperSize } from "@/lib/settings/invoice-settings-form";
import { isFargoCardPrintEnabled } from "@/lib/printing/staff-card";

import { optionsOf, SelectField, SettingsCard, SwitchField, TextField } from "./form-parts";
import type { FormTabProps } from "./form-tabs";
import { INVOICE_SETTINGS_TEXTS } from "./invoice-settings-texts";

const P = INVOICE_SETTINGS_TEXTS.printing;

type Part = keyof DirectPrinterConfig;

function printerOptions(printers: readonly PrinterListEntry[], empty: string, current: string | undefined) {
  const options = [{ value: "", label: empty }];
  for (const printer of printers) options.push({ value: printer.name, label: `${printer.name}${printer.is_default ? P.defaultMark : ""}` });
  if (current && !printers.some((printer) => printer.name === current)) options.push({ value: current, label: current });
  return options;
}

function errorText(error: unknown): string | null {
  if (error instanceof Error && error.message.trim() !== "") return error.message;
  return typeof error === "string" && error.trim() !== "" ? error : null;
}

export function PrintingTab({
  form,
  setForm,
  disabled,
  orgSettings,
  shopName,
}: Omit<FormTabProps, "kind"> & { orgSettings: unknown; shopName: string }) {
  const toast = useToast();
  const fields = form.fields;
  const printers = form.printers;
  const [listed, setListed] = useState<PrinterListEntry[]>([]);
  const [deviceIds, setDeviceIds] = useState<DevicePrinterIds>(() => readDevicePrinterIds());
  const [busy, setBusy] = useState<string | null>(null);
  const shell = isNativeShell();
  const direct = shell || isCapacitorAndroid();
  const cardPrinting = isFargoCardPrintEnabled(orgSettings);

  const setPart = <Which extends Part>(part: Which, changes: Partial<DirectPrinterConfig[Which]>) =>
    setForm((current) => ({ ...current, printers: mergeDirectPrinterConfig(current.printers, { [part]: { ...current.printers[part], ...changes } }) }));
  const setDevice = (kindOfPrinter: keyof DevicePrinterIds, name: string) => {
    const next = { ...deviceIds };
    if (name === "") delete next[kindOfPrinter];
    else next[kindOfPrinter] = name;
    setDeviceIds(next);
    writeDevicePrinterIds(next);
  };

  const refresh = async () => {
    setBusy("refresh");
    try {
      setListed(await listDesktopPrinters(true));
    } catch {
      toast.toast({ title: P.refreshFailed, variant: "destructive" });
    } finally {
      setBusy(null);
    }
  };

  // The tests print with the form's printers, as they would be saved.
  const testSettings = { shop: { ...(orgSettingsShop(orgSettings)), printers } };

  const needsPath = (): boolean => {
    if (pagePrintTransport().host.hasShellIpc() || isCapacitorAndroid()) return false;
    toast.toast(
      shell
        ? { title: P.setupRequired, description: P.setupRequiredText, variant: "destructive" }
        : { title: P.bridgeMissing, description: P.bridgeMissingText, variant: "destructive" },
    );
    return true;
  };

  const run = async (name: string, action: () => Promise<unknown>, sent: string, failed: string) => {
    if (needsPath()) return;
    setBusy(name);
    try {
      await action();
      toast.toast({ title: sent, variant: "success" });
    } catch (error) {
      toast.toast({ title: failed, description: errorText(error) ?? undefined, variant: "destructive" });
    } finally {
      setBusy(null);
    }
  };

  const receiptPaper: ThermalPaper =
    printers.receipt.receiptPaperWidth ?? (isThermalPaper(fields.paperSize) ? fields.paperSize : "80mm");
  const testReceipt = () =>
    run("receipt", () => sendTestReceipt(shopName, receiptPaper, { orgSettings: testSettings }), P.receiptSent, P.receiptFailed);
  const testLabel = () => run("label", () => sendTestLabel(shopName, { orgSettings: testSettings }), P.labelSent, P.labelFailed);
  const testCard = () => {
    if (!deviceIds.card && printers.label.connection !== "network") {
      toast.toast({ title: P.cardMissing, description: P.cardMissingText, variant: "destructive" });
      return;
    }
    void run("card", () => sendTestCard(shopName, { orgSettings: testSettings }), P.cardSent, P.cardFailed);
  };

  const paperOptions = (["A4", "A4_HALF"] as PaperSize[]).concat(isThermalPaper(fields.paperSize) ? [fields.paperSize] : []);
  const receipt = printers.receipt;
  const label = printers.label;
  const matchPreview = receipt.mode !== "browser";

  return (
    <div className="flex flex-col gap-4">
      <SettingsCard title={P.title} description={P.description}>
        <div className="grid gap-3 sm:grid-cols-2">
          <SelectField<PaperSize>
            label={P.paper}
            value={fields.paperSize}
            options={paperOptions.map((paper) => ({ value: paper, label: P.papers[paper] }))}
            disabled={disabled}
            onChange={(paper) => setForm((current) => ({ ...current, fields: withPaperSize(current.fields, paper) }))}
          />
          <TextField
            label={P.margin}
            name="printMarginMm"
            inputMode="numeric"
            value={fields.printMarginMm}
            help={P.marginHelp}
            disabled={disabled}
            onChange={(value) => setForm((current) => ({ ...current, fields: { ...current.fields, printMarginMm: boundedNumber(value, 30) } }))}
          />
          <TextField
            label={P.copies}
            name="defaultCopies"
            inputMode="numeric"
            value={fields.defaultCopies}
            help={P.copiesHelp}
            disabled={disabled}
            onChange={(value) => setForm((current) => ({ ...current, fields: { ...current.fields, defaultCopies: boundedNumber(value, 5) } }))}
          />
          <SwitchField
            label={P.paise}
            help={P.paiseHelp}
            checked={fields.useDecimalPlaces}
            disabled={disabled}
            onChange={(useDecimalPlaces) => setForm((current) => ({ ...current, fields: { ...current.fields, useDecimalPlaces } }))}
          />
        </div>
      </SettingsCard>
      <p className="text-xs text-neutral-600">{P.silentNote}</p>

      <SettingsCard title={P.directTitle} description={P.directDescription}>
        <p className="text-xs text-neutral-600">{shell ? P.shellNote : P.browserNote}</p>
        <div className="flex items-center gap-3">
          <span data-testid="direct-print-status" className="text-sm font-medium">
            {direct ? P.ready : P.notConnected}
          </span>
          <Button type="button" variant="outline" onClick={refresh} disabled={busy !== null}>
            {P.refresh}
          </Button>
        </div>

        <h4 className="text-sm font-semibold">{P.receiptTitle}</h4>
        <div className="grid gap-3 sm:grid-cols-2">
          <SelectField<PrintMode> label={P.mode} value={receipt.mode} options={optionsOf(P.modes)} disabled={disabled} onChange={(mode) => setPart("receipt", { mode })} />
          <SelectField<PrinterConnection>
            label={P.connection}
            value={receipt.connection}
            options={optionsOf(P.connections)}
            disabled={disabled}
            onChange={(connection) => setPart("receipt", { connection })}
          />
          {receipt.connection === "windows_spooler" ? (
            <SelectField
              label={P.printerName}
              value={deviceIds.receipt ?? ""}
              options={printerOptions(listed, P.windowsDefault, deviceIds.receipt)}
              help={P.deviceOnly}
              onChange={(name) => setDevice("receipt", name)}
            />
          ) : null}
          {receipt.connection === "network" ? (
            <>
              <TextField label={P.ipAddress} name="receiptHost" value={receipt.host ?? ""} disabled={disabled} onChange={(host) => setPart("receipt", { host })} />
              <TextField
                label={P.port}
                name="receiptPort"
                inputMode="numeric"
                value={String(receipt.port)}
                disabled={disabled}
                onChange={(port) => setPart("receipt", { port: Number(port) })}
              />
            </>
          ) : null}
          <SelectField
            label={P.rollWidth}
            value={receipt.receiptPaperWidth ?? "same"}
            options={optionsOf(P.rollWidths)}
            help={P.rollWidthHelp}
            disabled={disabled}
            onChange={(width) => setPart("receipt", { receiptPaperWidth: width === "same" ? undefined : width })}
          />
        </div>
        <div className="rounded-lg border p-3">
          <p className="text-sm font-medium">{P.layoutBox}</p>
          <p className="text-xs text-neutral-600">{P.layoutBoxHelp}</p>
          <SelectField
            label={P.layoutBox}
            value={matchPreview ? "match" : "browser"}
            options={[
              { value: "match", label: P.layoutMatch },
              { value: "browser", label: P.layoutBrowser },
            ]}
            disabled={disabled}
            onChange={(choice) =>
              setPart(
                "receipt",
                choice === "match" ? { mode: "auto", matchPreview: true, browserWhenQr: false } : { mode: "browser", browserWhenQr: true },
              )
            }
          />
          <SwitchField label={P.qrToBrowser} checked={receipt.browserWhenQr} disabled={disabled} onChange={(browserWhenQr) => setPart("receipt", { browserWhenQr })} />
          <SwitchField label={P.autoCut} checked={receipt.autoCut} disabled={disabled} onChange={(autoCut) => setPart("receipt", { autoCut })} />
          <SwitchField label={P.drawer} checked={receipt.openCashDrawer} disabled={disabled} onChange={(openCashDrawer) => setPart("receipt", { openCashDrawer })} />
        </div>
        <div>
          <Button type="button" variant="outline" onClick={testReceipt} disabled={busy !== null}>
            {P.testReceipt}
          </Button>
        </div>

        <h4 className="text-sm font-semibold">{P.labelTitle}</h4>
        <div className="grid gap-3 sm:grid-cols-2">
          <SelectField<PrintMode> label={P.mode} value={label.mode} options={optionsOf(P.modes)} disabled={disabled} onChange={(mode) => setPart("label", { mode })} />
          <SelectField<LabelLanguage>
            label={P.labelLanguage}
            value={label.language}
            options={optionsOf(P.labelLanguages)}
            disabled={disabled}
            onChange={(language) => setPart("label", { language })}
          />
          <SelectField<PrinterConnection>
            label={P.connection}
            value={label.connection}
            options={optionsOf(P.connections)}
            disabled={disabled}
            onChange={(connection) => setPart("label", { connection })}
          />
          {label.connection === "windows_spooler" ? (
            <SelectField
              label={`${P.labelTitle} — ${P.printerName}`}
              value={deviceIds.label ?? ""}
              options={printerOptions(listed, P.windowsDefault, deviceIds.label)}
              help={P.labelPrinterHelp}
              onChange={(name) => setDevice("label", name)}
            />
          ) : null}
          {label.connection === "network" ? (
            <>
              <TextField label={P.ipAddress} name="labelHost" value={label.host ?? ""} disabled={disabled} onChange={(host) => setPart("label", { host })} />
              <TextField label={P.port} name="labelPort" inputMode="numeric" value={String(label.port)} disabled={disabled} onChange={(port) => setPart("label", { port: Number(port) })} />
            </>
          ) : null}
        </div>
        <div>
          <Button type="button" variant="outline" onClick={testLabel} disabled={busy !== null}>
            {P.testLabel}
          </Button>
        </div>

        {cardPrinting ? (
          <SettingsCard title={P.cardTitle} description={P.cardDescription}>
            {label.connection === "windows_spooler" ? (
              <SelectField
                label={P.cardPrinterName}
                value={deviceIds.card ?? ""}
                options={printerOptions(listed, P.cardNotConfigured, deviceIds.card)}
                onChange={(name) => setDevice("card", name)}
              />
            ) : (
              <p className="text-xs text-neutral-600">{P.cardNeedsSpooler}</p>
            )}
            <div>
              <Button type="button" variant="outline" onClick={testCard} disabled={busy !== null}>
                {P.testCard}
              </Button>
            </div>
          </SettingsCard>
        ) : null}
      </SettingsCard>
    </div>
  );
}

function orgSettingsShop(orgSettings: unknown): Record<string, unknown> {
  const settings = typeof orgSettings === "object" && orgSettings !== null ? (orgSettings as Record<string, unknown>) : {};
  const shop = settings.shop;
  return typeof shop === "object" && shop !== null ? (shop as Record<string, unknown>) : {};
}

/** Digits only, never above `max`. */
function boundedNumber(text: string, max: number): string {
  const digits = text.replace(/\D/g, "").slice(0, 3);
  return digits !== "" && Number(digits) > max ? String(max) : digits;
}
