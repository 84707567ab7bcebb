"use client";

// "Warehouse settings": this device's label printer for everyone; for
// managers the packaging switches, the designer link and the return PIN.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { NativeSelect } from "@/components/ui/native-select";
import { PageContainer } from "@/components/ui/page-container";
import { PageHeader } from "@/components/ui/page-header";
import { Switch } from "@/components/ui/switch";
import { packagingFlagsQueryKey } from "@/hooks/use-wholesale-packaging-flags";
import {
  LABEL_LANGUAGES,
  PRINT_MODES,
  PRINTER_CONNECTIONS,
  readDevicePrinterIds,
  resolveDirectPrinterConfig,
  writeDevicePrinterConfig,
  writeDevicePrinterIds,
  type DirectPrinterConfig,
  type LabelPrinterSettings,
} from "@/lib/printing/printer-config";
import { isDesktopPrintAvailable, listDesktopPrinters, type PrinterListEntry } from "@/lib/printing/print-transport";
import { useAuthStore } from "@/lib/session/auth-store";
import {
  canManageWarehouseSettings,
  labelPortFromEntry,
  labelPrinterChoices,
  readPackagingSettings,
  readReturnPinConfigured,
  saveReturnPin,
  savePackagingFlag,
  WAREHOUSE_SETTINGS_ROUTES as ROUTES,
  WAREHOUSE_SETTINGS_TEXTS as TEXTS,
  withLabelSettings,
} from "@/lib/wholesale/warehouse-settings";
import { DEFAULT_PACKAGING_SETTINGS, returnPinInput, type WholesalePackagingSettings } from "@/lib/wholesale/wholesale-settings";

function LabelPrinterCard() {
  const { toast } = useToast();
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const [config, setConfig] = useState<DirectPrinterConfig>(() => resolveDirectPrinterConfig(orgSettings));
  const [deviceLabel, setDeviceLabel] = useState(() => readDevicePrinterIds().label ?? "");
  const [printers, setPrinters] = useState<PrinterListEntry[]>([]);
  const [desktop, setDesktop] = useState(false);
  const [portText, setPortText] = useState(() => String(config.label.port));
  const [refreshing, setRefreshing] = useState(false);

  const change = (changes: Partial<LabelPrinterSettings>) => {
    const next = withLabelSettings(config, changes);
    setConfig(next);
    // Every change writes the whole configuration as this device's own.
    writeDevicePrinterConfig(next);
  };

  const refresh = useCallback(async () => {
    setRefreshing(true);
    try {
      const available = await isDesktopPrintAvailable();
      setDesktop(available);
      if (available) setPrinters(await listDesktopPrinters(true));
    } catch (error) {
      const message = error instanceof Error && error.message.trim() !== "" ? error.message : TEXTS.refreshFailedHint;
      toast({ title: TEXTS.refreshFailed, description: message, variant: "destructive" });
    } finally {
      setRefreshing(false);
    }
  }, [toast]);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  const label = config.label;
  return (
    <Card>
      <CardHeader>
        <CardTitle>{TEXTS.printerTitle}</CardTitle>
        <CardDescription>{TEXTS.printerHint}</CardDescription>
      </CardHeader>
      <CardContent className="grid gap-3 sm:grid-cols-3">
        <NativeSelect label={TEXTS.mode} value={label.mode} options={PRINT_MODES.map((value) => ({ value, label: TEXTS.modes[value] }))} onChange={(mode) => change({ mode })} />
        <NativeSelect
          label={TEXTS.connection}
          value={label.connection}
          options={PRINTER_CONNECTIONS.map((value) => ({ value, label: TEXTS.connections[value] }))}
          onChange={(connection) => change({ connection })}
        />
        <NativeSelect label={TEXTS.language} value={label.language} options={LABEL_LANGUAGES.map((value) => ({ value, label: value }))} onChange={(language) => change({ language })} />
        {label.connection === "windows_spooler" ? (
          <div className="sm:col-span-3">
            <NativeSelect
              label={TEXTS.labelPrinter}
              value={deviceLabel}
              options={labelPrinterChoices(printers)}
              onChange={(name) => {
                setDeviceLabel(name);
                const ids = { ...readDevicePrinterIds() };
                if (name === "") delete ids.label;
                else ids.label = name;
                writeDevicePrinterIds(ids);
              }}
            />
            <p className="mt-1 text-xs text-neutral-500">{desktop ? TEXTS.listedHere : TEXTS.listElsewhere}</p>
          </div>
        ) : null}
        {label.connection === "network" ? (
          <>
            <div className="flex flex-col gap-1 sm:col-span-2">
              <Label htmlFor="label-host">{TEXTS.host}</Label>
              <Input id="label-host" placeholder={TEXTS.hostPlaceholder} value={label.host ?? ""} onChange={(event) => change({ host: event.target.value.trim() })} />
            </div>
            <div className="flex flex-col gap-1">
              <Label htmlFor="label-port">{TEXTS.port}</Label>
              <Input
                id="label-port"
                inputMode="numeric"
                value={portText}
                onChange={(event) => {
                  setPortText(event.target.value);
                  change({ port: labelPortFromEntry(event.target.value) });
                }}
              />
            </div>
          </>
        ) : null}
        {label.connection === "bluetooth" ? <p className="text-sm text-neutral-500 sm:col-span-3">{TEXTS.bluetoothOnly}</p> : null}
        <div className="sm:col-span-3">
          <Button type="button" variant="outline" size="sm" onClick={() => void refresh()} disabled={refreshing}>
            {TEXTS.refresh}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}

function PackagingSwitches() {
  const { toast } = useToast();
  const queryClient = useQueryClient();
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const [flags, setFlags] = useState<WholesalePackagingSettings>(DEFAULT_PACKAGING_SETTINGS);
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState<keyof WholesalePackagingSettings | null>(null);

  useEffect(() => {
    let live = true;
    void readPackagingSettings().then((read) => {
      if (!live) return;
      setFlags(read);
      setLoading(false);
    });
    return () => {
      live = false;
    };
  }, []);

  async function toggle(flag: keyof WholesalePackagingSettings, value: boolean) {
    setSaving(flag);
    const outcome = await savePackagingFlag(flag, value);
    setSaving(null);
    if (!outcome.ok) {
      toast({ title: outcome.message, variant: "destructive" });
      return;
    }
    setFlags(outcome.value);
    void queryClient.invalidateQueries({ queryKey: packagingFlagsQueryKey(organizationId) });
  }

  const row = (flag: keyof WholesalePackagingSettings, title: string, name: string, hint: string, link: { href: string; label: string }) => (
    <Card>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-2">
        <div className="flex items-center gap-3">
          <Switch
            id={`switch-${flag}`}
            aria-label={name}
            checked={flags[flag]}
            disabled={loading || saving !== null}
            onCheckedChange={(checked) => void toggle(flag, checked === true)}
          />
          <Label htmlFor={`switch-${flag}`}>{name}</Label>
        </div>
        <p className="text-xs text-neutral-500">{hint}</p>
        {flags[flag] ? (
          <AppLink href={link.href} className="text-sm underline">
            {link.label}
          </AppLink>
        ) : null}
      </CardContent>
    </Card>
  );

  return (
    <>
      {row("bundleSuppliersEnabled", TEXTS.suppliersTitle, TEXTS.suppliersSwitch, TEXTS.suppliersHint, { href: ROUTES.suppliers, label: TEXTS.openSuppliers })}
      {row("bundlePackedByEnabled", TEXTS.packedByTitle, TEXTS.packedBySwitch, TEXTS.packedByHint, { href: ROUTES.packers, label: TEXTS.openPackers })}
    </>
  );
}

function ReturnPinCard() {
  const { toast } = useToast();
  const [configured, setConfigured] = useState(false);
  const [pin, setPin] = useState("");
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    void readReturnPinConfigured().then((read) => {
      if (live) setConfigured(read);
    });
    return () => {
      live = false;
    };
  }, []);

  async function send(next: string | null) {
    setBusy(true);
    const outcome = await saveReturnPin(next);
    setBusy(false);
    // The typed PIN leaves the page's memory whatever the answer.
    setPin("");
    if (!outcome.ok) {
      toast({ title: outcome.message, variant: "destructive" });
      return;
    }
    setConfigured(outcome.value);
    toast({ title: next === null ? TEXTS.pinCleared : TEXTS.pinSaved, variant: "success" });
  }

  return (
    <Card>
      <CardHeader>
        <CardTitle>{TEXTS.pinTitle}</CardTitle>
        <CardDescription>{TEXTS.pinHint}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <p className="text-sm font-medium">{configured ? TEXTS.pinSet : TEXTS.pinUnset}</p>
        <div className="flex flex-wrap items-end gap-2">
          <div className="flex flex-col gap-1">
            <Label htmlFor="return-pin">{TEXTS.pinField}</Label>
            <Input
              id="return-pin"
              type="password"
              inputMode="numeric"
              autoComplete="off"
              value={pin}
              onChange={(event) => setPin(returnPinInput(event.target.value))}
            />
          </div>
          <Button type="button" disabled={busy || pin.length < 4} onClick={() => void send(pin)}>
            {TEXTS.savePin}
          </Button>
          {configured ? (
            <Button type="button" variant="outline" disabled={busy} onClick={() => void send(null)}>
              {TEXTS.clearPin}
            </Button>
          ) : null}
        </div>
      </CardContent>
    </Card>
  );
}

export function WarehouseSettingsPage() {
  const role = useAuthStore((state) => state.role);
  const warehouseRole = useAuthStore((state) => state.linkedStaffAccess.warehouseRole);
  const manager = canManageWarehouseSettings(role, warehouseRole);
  return (
    <PageContainer>
      <PageHeader title={TEXTS.title} description={TEXTS.intro} />
      <div className="flex flex-col gap-4">
        <LabelPrinterCard />
        {manager ? (
          <>
            <Card>
              <CardHeader>
                <CardTitle>{TEXTS.designTitle}</CardTitle>
              </CardHeader>
              <CardContent>
                <Button asChild variant="outline">
                  <AppLink href={ROUTES.designer}>{TEXTS.openDesigner}</AppLink>
                </Button>
              </CardContent>
            </Card>
            <PackagingSwitches />
            <ReturnPinCard />
          </>
        ) : null}
      </div>
    </PageContainer>
  );
}
