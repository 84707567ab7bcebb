// The "Warehouse settings" page: this device's label printer, the
// organisation's packaging switches and the return-to-supplier PIN. The PIN is
// write-only: it is sent once and never kept or shown by the page.
import { apiFetch } from "@/lib/api/api-client";
import { warehouseRoleCan } from "@/lib/access/staff-access";
import {
  DEFAULT_PRINTER_PORT,
  type DirectPrinterConfig,
  type LabelPrinterSettings,
} from "@/lib/printing/printer-config";
import type { PrinterListEntry } from "@/lib/printing/print-transport";
import {
  operationsSettingsOf,
  packagingSettingsOf,
  RETURN_PIN_PATTERN,
  WHOLESALE_SETTINGS_PATHS,
  type WholesalePackagingSettings,
} from "@/lib/wholesale/wholesale-settings";

export const WAREHOUSE_SETTINGS_TEXTS = {
  title: "Warehouse settings",
  intro: "Packaging labels and bundle supplier tracking. Use Staff to control who can use the warehouse.",
  printerTitle: "Warehouse label printer",
  printerHint: "Choose the printer, connection, and label format. Preferences save on this device and are shared with invoice printer settings.",
  mode: "Print preference",
  modes: { auto: "Automatic", direct: "Direct printing", browser: "Browser print dialog" },
  connection: "Printer connection",
  connections: { windows_spooler: "System printer (USB/shared)", network: "Network printer", bluetooth: "Bluetooth (Android)" },
  language: "Printer language",
  labelPrinter: "Label printer",
  windowsDefault: "System default printer",
  defaultSuffix: " (default)",
  listedHere: "Printer choices are read from this computer.",
  listElsewhere: "Open the Vantrel desktop app on this computer and refresh to list installed printers.",
  host: "Printer IP address",
  hostPlaceholder: "192.168.1.100",
  port: "Port",
  bluetoothOnly: "Bluetooth printing runs only in the Android app.",
  refresh: "Refresh printers",
  refreshFailed: "Could not refresh printers",
  refreshFailedHint: "Check printer connection and try again.",
  designTitle: "Packaging label design",
  openDesigner: "Open label designer",
  suppliersTitle: "Bundle suppliers",
  suppliersSwitch: "Supplier field on bundle printing",
  suppliersHint:
    "When on, packers pick or type a vendor on Bundles & labels before generating serials. Manage the vendor directory under Warehouse → Suppliers.",
  openSuppliers: "Open supplier directory",
  packedByTitle: "Packed by",
  packedBySwitch: "Packed by on bundle printing",
  packedByHint:
    "When on, packers choose who packed the bundle before generating serials. Pack codes (PKG.BY on labels) are managed under Warehouse → Packers.",
  openPackers: "Open packer list",
  switchFailed: "Could not save setting",
  pinTitle: "Return to supplier PIN",
  pinHint:
    "One shared PIN for the whole organization — everyone who returns stock to suppliers uses this same PIN each session. You can also unlock with a warehouse supervisor attendance PIN from Staff. First-time setup is offered on the Return to supplier page.",
  pinSet: "Org return PIN is set.",
  pinUnset: "No org return PIN yet — set one below or use a supervisor staff PIN only.",
  pinField: "New return PIN (4–6 digits)",
  savePin: "Save PIN",
  clearPin: "Clear",
  pinSaved: "Return PIN saved.",
  pinCleared: "Return PIN cleared.",
  pinFailed: "Could not save PIN",
} as const;

export const WAREHOUSE_SETTINGS_ROUTES = {
  designer: "/warehouse/settings/label-templates",
  suppliers: "/warehouse/suppliers",
  packers: "/warehouse/packers",
} as const;

export const PACKAGING_FLAGS_QUERY_KEY = "wholesale-packaging-flags";
export const PACKAGING_FLAGS_FRESH_MS = 30_000;

/** Owners, partners and warehouse roles that manage see the organisation's switches and the PIN. */
export function canManageWarehouseSettings(role: string | null | undefined, warehouseRole: string | null | undefined): boolean {
  return role === "OWNER" || role === "PARTNER" || warehouseRoleCan(warehouseRole, "manage");
}

/** A typed port: a whole number 1..65535, anything else (empty included) the standard raw port. */
export function labelPortFromEntry(text: string): number {
  const trimmed = text.trim();
  if (!/^\d{1,5}$/.test(trimmed)) return DEFAULT_PRINTER_PORT;
  const port = Number(trimmed);
  return port >= 1 && port <= 65535 ? port : DEFAULT_PRINTER_PORT;
}

/** The whole configuration with its label part changed, as this device's override. */
export function withLabelSettings(config: DirectPrinterConfig, changes: Partial<LabelPrinterSettings>): DirectPrinterConfig {
  return { ...config, label: { ...config.label, ...changes } };
}

export interface PrinterChoice {
  value: string;
  label: string;
}

/** "System default printer — <name>" (empty value: clears the device's choice), then each printer. */
export function labelPrinterChoices(printers: readonly PrinterListEntry[]): PrinterChoice[] {
  const fallback = printers.find((printer) => printer.is_default);
  return [
    { value: "", label: `${WAREHOUSE_SETTINGS_TEXTS.windowsDefault}${fallback ? ` — ${fallback.name}` : ""}` },
    ...printers.map((printer) => ({ value: printer.name, label: `${printer.name}${printer.is_default ? WAREHOUSE_SETTINGS_TEXTS.defaultSuffix : ""}` })),
  ];
}

function errorMessage(error: unknown): string | null {
  return error instanceof Error && error.message.trim() !== "" ? error.message : null;
}

export type SettingOutcome<Value> = { ok: true; value: Value } | { ok: false; message: string };

export async function readPackagingSettings(): Promise<WholesalePackagingSettings> {
  try {
    const answer = await apiFetch<unknown>(WHOLESALE_SETTINGS_PATHS.packaging);
    return packagingSettingsOf(typeof answer === "object" && answer !== null ? (answer as { packaging?: unknown }).packaging : null);
  } catch {
    return packagingSettingsOf(null);
  }
}

/** PATCHes only the one flag; the answer's record is what the switches show. */
export async function savePackagingFlag(
  flag: keyof WholesalePackagingSettings,
  value: boolean,
): Promise<SettingOutcome<WholesalePackagingSettings>> {
  try {
    const answer = await apiFetch<unknown>(WHOLESALE_SETTINGS_PATHS.packaging, { method: "PATCH", body: JSON.stringify({ [flag]: value }) });
    return { ok: true, value: packagingSettingsOf(typeof answer === "object" && answer !== null ? (answer as { packaging?: unknown }).packaging : null) };
  } catch (error) {
    return { ok: false, message: errorMessage(error) ?? WAREHOUSE_SETTINGS_TEXTS.switchFailed };
  }
}

export async function readReturnPinConfigured(): Promise<boolean> {
  try {
    const answer = await apiFetch<unknown>(WHOLESALE_SETTINGS_PATHS.operations);
    return operationsSettingsOf(typeof answer === "object" && answer !== null ? (answer as { operations?: unknown }).operations : null)
      .supplierReturnPinConfigured;
  } catch {
    return false;
  }
}

/** Sets (4 to 6 digits) or clears (null) the PIN; answers whether one is now configured. */
export async function saveReturnPin(pin: string | null): Promise<SettingOutcome<boolean>> {
  if (pin !== null && !RETURN_PIN_PATTERN.test(pin)) return { ok: false, message: WAREHOUSE_SETTINGS_TEXTS.pinFailed };
  try {
    const answer = await apiFetch<unknown>(WHOLESALE_SETTINGS_PATHS.operations, {
      method: "PATCH",
      body: JSON.stringify({ supplierReturnPin: pin }),
    });
    const operations = operationsSettingsOf(typeof answer === "object" && answer !== null ? (answer as { operations?: unknown }).operations : null);
    return { ok: true, value: operations.supplierReturnPinConfigured };
  } catch (error) {
    return { ok: false, message: errorMessage(error) ?? WAREHOUSE_SETTINGS_TEXTS.pinFailed };
  }
}
