// Where each print job goes: raw printer bytes straight to a printer, or the
// browser's print dialog. Three layers decide it: the organisation's
// configuration (shop.printers, shared by every device), a copy kept on one
// device that replaces it there, and the printer names and dot densities
// chosen on the device. Everything here is data and decisions; nothing prints
// and nothing calls the shell.
//
// Stored values of any shape (older clients, hand edits) are normalised on
// every read and every merge, never only on write, so a reader always gets
// valid settings.
import { readLocal, writeLocal } from "@/lib/shell/local-storage";
import { recordOf } from "@/lib/money/loose-numbers";

export const PRINT_MODES = ["browser", "direct", "auto"] as const;
export type PrintMode = (typeof PRINT_MODES)[number];

export const PRINTER_CONNECTIONS = ["windows_spooler", "network", "bluetooth"] as const;
export type PrinterConnection = (typeof PRINTER_CONNECTIONS)[number];

export const LABEL_LANGUAGES = ["ZPL", "TSPL"] as const;
export type LabelLanguage = (typeof LABEL_LANGUAGES)[number];

export const RECEIPT_PAPER_WIDTHS = ["58mm", "80mm"] as const;
export type ReceiptPaperWidth = (typeof RECEIPT_PAPER_WIDTHS)[number];

export interface ReceiptPrinterSettings {
  mode: PrintMode;
  connection: PrinterConnection;
  printerName?: string;
  host?: string;
  /** A whole number 1..65535. */
  port: number;
  autoCut: boolean;
  openCashDrawer: boolean;
  browserWhenQr: boolean;
  matchPreview: boolean;
  receiptPaperWidth?: ReceiptPaperWidth;
}

/** Also serves staff-card jobs. */
export interface LabelPrinterSettings {
  mode: PrintMode;
  language: LabelLanguage;
  connection: PrinterConnection;
  printerName?: string;
  host?: string;
  port: number;
}

export interface DirectPrinterConfig {
  receipt: ReceiptPrinterSettings;
  label: LabelPrinterSettings;
}

/** Printer names chosen on this device; they win over the configuration's. The card printer is named only here. */
export interface DevicePrinterIds {
  receipt?: string;
  label?: string;
  card?: string;
}

/** Dots per inch of the device's printers. */
export interface DpiCalibration {
  receipt: number;
  label: number;
}

export const PRINTER_STORAGE_KEYS = {
  directConfig: "orvane.printer.directConfig",
  devicePrinterIds: "orvane.print.devicePrinterIds",
  dpiCalibration: "orvane.print.dpiCalibration",
} as const;

/** Preference key of the paired Bluetooth printer (Android app preferences, not local storage). */
export const BLUETOOTH_ADDRESS_KEY = "orvane.printer.bluetoothAddress";

export const DEFAULT_PRINTER_PORT = 9100;
const MIN_PORT = 1;
const MAX_PORT = 65535;
export const DEFAULT_DPI = 203;

// ---------------------------------------------------------------------------
// Normalisation table: each field with the rule that reads it.

type Reader<Value> = (value: unknown) => Value;

function choice<T extends string>(choices: readonly T[], fallback: T): Reader<T> {
  return (value) => (typeof value === "string" && (choices as readonly string[]).includes(value) ? (value as T) : fallback);
}

function flag(fallback: boolean): Reader<boolean> {
  return (value) => (typeof value === "boolean" ? value : fallback);
}

/** Trimmed when a string; an empty string stays empty. */
const optionalText: Reader<string | undefined> = (value) => (typeof value === "string" ? value.trim() : undefined);

/**
 * A port is floored before the range check, so 0.5 is refused (it would
 * floor to port 0) rather than let through; anything else gives 9100.
 */
export function normalizePrinterPort(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return DEFAULT_PRINTER_PORT;
  const port = Math.floor(value);
  return port >= MIN_PORT && port <= MAX_PORT ? port : DEFAULT_PRINTER_PORT;
}

const paperWidth: Reader<ReceiptPaperWidth | undefined> = (value) =>
  typeof value === "string" && (RECEIPT_PAPER_WIDTHS as readonly string[]).includes(value) ? (value as ReceiptPaperWidth) : undefined;

const RECEIPT_FIELDS: { [Field in keyof ReceiptPrinterSettings]-?: Reader<ReceiptPrinterSettings[Field]> } = {
  mode: choice(PRINT_MODES, "auto"),
  connection: choice(PRINTER_CONNECTIONS, "windows_spooler"),
  printerName: optionalText,
  host: optionalText,
  port: normalizePrinterPort,
  autoCut: flag(true),
  openCashDrawer: flag(false),
  browserWhenQr: flag(false),
  matchPreview: flag(true),
  receiptPaperWidth: paperWidth,
};

const LABEL_FIELDS: { [Field in keyof LabelPrinterSettings]-?: Reader<LabelPrinterSettings[Field]> } = {
  mode: choice(PRINT_MODES, "auto"),
  language: choice(LABEL_LANGUAGES, "TSPL"),
  connection: choice(PRINTER_CONNECTIONS, "windows_spooler"),
  printerName: optionalText,
  host: optionalText,
  port: normalizePrinterPort,
};

function normalizeWith<Settings extends object>(
  fields: { [Field in keyof Settings]-?: Reader<Settings[Field]> },
  value: unknown,
): Settings {
  const record = recordOf(value) ?? {};
  const settings: Record<string, unknown> = {};
  for (const [field, read] of Object.entries(fields) as Array<[string, Reader<unknown>]>) {
    const normalized = read(record[field]);
    if (normalized !== undefined) settings[field] = normalized;
  }
  return settings as Settings;
}

export function normalizeReceiptPrinterSettings(value: unknown): ReceiptPrinterSettings {
  return normalizeWith<ReceiptPrinterSettings>(RECEIPT_FIELDS, value);
}

export function normalizeLabelPrinterSettings(value: unknown): LabelPrinterSettings {
  return normalizeWith<LabelPrinterSettings>(LABEL_FIELDS, value);
}

export const DEFAULT_DIRECT_PRINTER_CONFIG: Readonly<DirectPrinterConfig> = Object.freeze({
  receipt: Object.freeze(normalizeReceiptPrinterSettings(null)),
  label: Object.freeze(normalizeLabelPrinterSettings(null)),
});

/** Both parts normalised; a missing part takes its defaults. */
function configOf(value: unknown): DirectPrinterConfig {
  const record = recordOf(value);
  return {
    receipt: normalizeReceiptPrinterSettings(record?.receipt),
    label: normalizeLabelPrinterSettings(record?.label),
  };
}

// ---------------------------------------------------------------------------
// Readers and writers

/**
 * The organisation's configuration: a bare configuration (object receipt and
 * label parts) is taken as given, else shop.printers of the organisation
 * settings, else the defaults.
 */
export function directPrinterConfigFromOrgSettings(orgSettings: unknown): DirectPrinterConfig {
  const record = recordOf(orgSettings);
  if (!record) return configOf(null);
  if (recordOf(record.receipt) && recordOf(record.label)) return configOf(record);
  return configOf(recordOf(recordOf(record.shop)?.printers));
}

function readJson(key: string): unknown {
  const text = readLocal(key);
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

function writeJson(key: string, value: unknown): void {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return;
  }
  writeLocal(key, text);
}

/** This device's copy, or null unless it holds both parts. */
export function readDevicePrinterConfig(): DirectPrinterConfig | null {
  const stored = recordOf(readJson(PRINTER_STORAGE_KEYS.directConfig));
  if (!stored || !recordOf(stored.receipt) || !recordOf(stored.label)) return null;
  return configOf(stored);
}

export function writeDevicePrinterConfig(config: DirectPrinterConfig): void {
  writeJson(PRINTER_STORAGE_KEYS.directConfig, config);
}

/** The names a part takes from an override whether or not it carries them. */
const NAME_FIELDS = ["printerName", "host"] as const;

function mergePart(base: unknown, override: Record<string, unknown>): Record<string, unknown> {
  const merged: Record<string, unknown> = { ...recordOf(base), ...override };
  for (const field of NAME_FIELDS) {
    if (override[field] === undefined) delete merged[field];
  }
  return merged;
}

/**
 * Each part the override has, over the base's part field by field (the
 * override's fields win, an absent name included); a part the override lacks
 * is the base's. The result is normalised.
 */
export function mergeDirectPrinterConfig(base: unknown, override: unknown): DirectPrinterConfig {
  const current = configOf(base);
  const changes = recordOf(override);
  if (!changes) return current;
  const receipt = recordOf(changes.receipt);
  const label = recordOf(changes.label);
  return {
    receipt: receipt ? normalizeReceiptPrinterSettings(mergePart(current.receipt, receipt)) : current.receipt,
    label: label ? normalizeLabelPrinterSettings(mergePart(current.label, label)) : current.label,
  };
}

/** The configuration this device prints with: its own copy when it has one, else the organisation's. */
export function resolveDirectPrinterConfig(orgSettings: unknown): DirectPrinterConfig {
  const organization = directPrinterConfigFromOrgSettings(orgSettings);
  const device = readDevicePrinterConfig();
  return device ? mergeDirectPrinterConfig(organization, device) : organization;
}

export function readDevicePrinterIds(): DevicePrinterIds {
  const stored = recordOf(readJson(PRINTER_STORAGE_KEYS.devicePrinterIds));
  if (!stored) return {};
  const ids: DevicePrinterIds = {};
  for (const kind of ["receipt", "label", "card"] as const) {
    const name = stored[kind];
    if (typeof name === "string") ids[kind] = name;
  }
  return ids;
}

export function writeDevicePrinterIds(ids: DevicePrinterIds): void {
  writeJson(PRINTER_STORAGE_KEYS.devicePrinterIds, ids);
}

function dpiOf(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : DEFAULT_DPI;
}

/** The device's dot densities; nothing in the application writes them, so they are usually 203. */
export function readDpiCalibration(): DpiCalibration {
  const stored = recordOf(readJson(PRINTER_STORAGE_KEYS.dpiCalibration));
  return { receipt: dpiOf(stored?.receipt), label: dpiOf(stored?.label) };
}
