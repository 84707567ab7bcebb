// One printer profile per kind of job (receipt, label, staff card), resolved
// from the device's configuration, its printer names and its dot densities;
// and the small decisions of which way a job goes.
import {
  readDevicePrinterIds,
  readDpiCalibration,
  resolveDirectPrinterConfig,
  type LabelLanguage,
  type LabelPrinterSettings,
  type PrinterConnection,
  type PrintMode,
} from "./printer-config";

export const PRINTER_PROFILE_TEXTS = {
  labelNoBridge:
    "Direct label printing is not available. Use the Vantrel desktop app or complete Direct printers setup in Invoice settings.",
} as const;

export const LABEL_NO_BRIDGE_MESSAGE = PRINTER_PROFILE_TEXTS.labelNoBridge;

export type PrinterProfileKind = "receipt" | "label" | "card";
export type PrinterLanguage = "escpos" | "zpl" | "tspl" | "fgl";

export interface PrinterCapabilities {
  supportsRaster: boolean;
  dpi: number;
  maxWidthDots: number;
  languages: PrinterLanguage[];
}

export interface PrinterProfile {
  kind: PrinterProfileKind;
  mode: PrintMode;
  connection: PrinterConnection;
  printerName?: string;
  host?: string;
  port: number;
  /** Label profiles only. */
  language?: LabelLanguage;
  capabilities: PrinterCapabilities;
}

const MM_PER_INCH = 25.4;
/** Printable widths: a 50 mm label and a CR80 card (85.6 mm). */
const LABEL_WIDTH_MM = 50;
const CARD_WIDTH_MM = 85.6;
const RECEIPT_WIDTH_DOTS = { "58mm": 384, "80mm": 560 } as const;

function dotsAcross(dpi: number, mm: number): number {
  return Math.round((dpi / MM_PER_INCH) * mm);
}

function withName<Profile extends PrinterProfile>(profile: Profile, name: string | undefined): Profile {
  if (name !== undefined) profile.printerName = name;
  return profile;
}

function withHost(profile: PrinterProfile, host: string | undefined): PrinterProfile {
  if (host !== undefined) profile.host = host;
  return profile;
}

function resolveProfile(kind: PrinterProfileKind, orgSettings: unknown): PrinterProfile {
  const config = resolveDirectPrinterConfig(orgSettings);
  const ids = readDevicePrinterIds();
  const dpi = readDpiCalibration();
  if (kind === "receipt") {
    const receipt = config.receipt;
    const profile: PrinterProfile = {
      kind,
      mode: receipt.mode,
      connection: receipt.connection,
      port: receipt.port,
      capabilities: {
        supportsRaster: true,
        dpi: dpi.receipt,
        maxWidthDots: receipt.receiptPaperWidth === "58mm" ? RECEIPT_WIDTH_DOTS["58mm"] : RECEIPT_WIDTH_DOTS["80mm"],
        languages: ["escpos"],
      },
    };
    return withHost(withName(profile, ids.receipt ?? receipt.printerName), receipt.host);
  }
  const label = config.label;
  if (kind === "label") {
    const profile: PrinterProfile = {
      kind,
      mode: label.mode,
      connection: label.connection,
      port: label.port,
      language: label.language,
      capabilities: {
        supportsRaster: false,
        dpi: dpi.label,
        maxWidthDots: dotsAcross(dpi.label, LABEL_WIDTH_MM),
        languages: [label.language === "ZPL" ? "zpl" : "tspl"],
      },
    };
    return withHost(withName(profile, ids.label ?? label.printerName), label.host);
  }
  // A card printer is never the label printer: its name comes from this device only.
  const profile: PrinterProfile = {
    kind,
    mode: label.mode,
    connection: label.connection,
    port: label.port,
    capabilities: {
      supportsRaster: false,
      dpi: dpi.label,
      maxWidthDots: dotsAcross(dpi.label, CARD_WIDTH_MM),
      languages: ["fgl"],
    },
  };
  return withHost(withName(profile, ids.card), label.host);
}

/** Whether a printer target is named: a host for network printers, a name for spooler queues; Bluetooth always. */
export function isPrinterTargetConfigured(settings: {
  connection: PrinterConnection;
  printerName?: string | null;
  host?: string | null;
}): boolean {
  if (settings.connection === "network") return (settings.host ?? "").trim() !== "";
  if (settings.connection === "bluetooth") return true;
  return (settings.printerName ?? "").trim() !== "";
}

export const printerProfiles = {
  resolve: resolveProfile,
  isLabelDirectConfigured(orgSettings: unknown): boolean {
    return isPrinterTargetConfigured(resolveProfile("label", orgSettings));
  },
} as const;

// ---------------------------------------------------------------------------
// Which way a job goes

export type PrintChannel = "browser" | "direct";

export function resolveReceiptPrintChannel(mode: PrintMode, transportAvailable: boolean): PrintChannel {
  if (mode === "browser") return "browser";
  return transportAvailable ? "direct" : "browser";
}

/** No organisation is limited to the browser: every job may print directly. */
export function isBrowserOnlyPrintMode(_orgSettings: unknown): boolean {
  return false;
}

type LabelTarget = Pick<LabelPrinterSettings, "mode" | "connection" | "printerName" | "host">;

export function shouldPrintLabelsViaBrowser(label: LabelTarget, transportAvailable: boolean, nativeShell: boolean): boolean {
  if (label.mode === "browser") return true;
  return !(label.mode === "direct" || transportAvailable || nativeShell || isPrinterTargetConfigured(label));
}

/** Direct only, with nothing to print through: the caller refuses with LABEL_NO_BRIDGE_MESSAGE. */
export function labelDirectPrintBlocked(label: LabelTarget, transportAvailable: boolean, nativeShell: boolean): boolean {
  return label.mode === "direct" && !transportAvailable && !nativeShell;
}

/**
 * Labels would leave as printer commands with no label printer named: sent so,
 * they would land on the system's default printer (often an A4 queue) and come
 * out as pages of command text. The page asks for the label printer first.
 */
export function labelPrinterUnchosen(label: LabelTarget, transportAvailable: boolean, nativeShell: boolean): boolean {
  return label.mode !== "browser" && (transportAvailable || nativeShell) && !isPrinterTargetConfigured(label);
}

/** A failed direct label print may be retried as an HTML print. */
export function labelPrintAllowsBrowserFallback(label: LabelTarget, nativeShell: boolean): boolean {
  return label.mode === "auto" && !nativeShell && !isPrinterTargetConfigured(label);
}
