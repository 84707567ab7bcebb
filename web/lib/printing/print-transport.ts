// How raw printer bytes leave the page: the desktop shell's print commands
// (spooler queue by name, or a network printer's raw TCP port), the Android
// app's Bluetooth plugin, or nothing. The shell answers the printer list by
// asking the operating system, which is slow, so the list is asked at most
// once a minute and never twice at the same time.
import {
  getShellInvoke,
  isCapacitorAndroid,
  isNativeShell,
  isShellRuntime,
  shellInvoke,
} from "@/lib/shell/native-bridge";

import { DirectPrintError } from "./print-errors";
import type { PrinterConnection } from "./printer-config";
import { BLUETOOTH_ADDRESS_KEY, DEFAULT_PRINTER_PORT } from "./printer-config";
import type { PrinterProfile } from "./printer-profiles";
import { bytesToBase64 } from "./printer-text";

export const PRINT_TRANSPORT_TEXTS = {
  noDefaultPrinter: "Select a printer in Shop → Invoice settings → Direct printers (receipt or label).",
  noShellBuild: "Direct printing is not available in this Vantrel build. Reinstall the latest desktop app.",
  noBridge: "Print Bridge is not connected. Open Shop → Invoice settings → Direct printers and complete setup on this PC.",
  desktopPrintUnavailable: "Desktop print is not available.",
  noPrinterName: "Select a printer in Settings → Printers.",
  silentPdfUnavailable: "Silent PDF print is not available.",
  printBridgeUnused: "Print Bridge is not used in Vantrel — use the desktop app for direct printing.",
  noAndroidPrint: "Bluetooth printing is not available on this device.",
  noBluetooth: "Pair a Bluetooth printer in Settings → Printers.",
  bluetoothFailed: "Bluetooth print failed after retries.",
} as const;

export const PRINT_COMMAND_TIMEOUTS_MS = {
  listPrinters: 15_000,
  raw: 30_000,
  pdf: 45_000,
} as const;

export const PRINTER_LIST_CACHE_MS = 60_000;
const BLUETOOTH_ATTEMPTS = 3;
const BLUETOOTH_BACKOFF_MS = 400;

export interface PrinterListEntry {
  name: string;
  is_default: boolean;
}

export interface RawPrintTarget {
  connection: PrinterConnection;
  printerName?: string | null;
  host?: string | null;
  port?: number | null;
}

/** The Android app's Bluetooth print plugin. */
export interface BluetoothPrintPlugin {
  printRaw(args: { address: string; dataBase64: string }): Promise<unknown>;
}

/** What the transports need of the page's host; the real one is `pageHost`, tests give their own. */
export interface PrintHost {
  /** The desktop shell's IPC object is on the page. */
  hasShellIpc(): boolean;
  /** The page runs inside the desktop shell, with or without its IPC. */
  isDesktopShell(): boolean;
  isAndroidApp(): boolean;
  /** The desktop shell or the Android app. */
  isNativeShell(): boolean;
  invoke(command: string, args: Record<string, unknown>, timeoutMs: number): Promise<unknown>;
  bluetoothPlugin(): BluetoothPrintPlugin | null;
  savedBluetoothAddress(): Promise<string | null>;
}

interface AndroidPlugins {
  ThermalPrint?: BluetoothPrintPlugin;
  Preferences?: { get(args: { key: string }): Promise<{ value?: string | null }> };
}

function androidPlugins(): AndroidPlugins | null {
  if (typeof window === "undefined") return null;
  const wrapper = (window as unknown as { Capacitor?: { Plugins?: AndroidPlugins } }).Capacitor;
  return wrapper?.Plugins ?? null;
}

export const pageHost: PrintHost = {
  hasShellIpc: () => getShellInvoke() !== null,
  isDesktopShell: isShellRuntime,
  isAndroidApp: isCapacitorAndroid,
  isNativeShell,
  invoke: (command, args, timeoutMs) => shellInvoke(command, args, timeoutMs),
  bluetoothPlugin() {
    const plugin = androidPlugins()?.ThermalPrint;
    return plugin && typeof plugin.printRaw === "function" ? plugin : null;
  },
  async savedBluetoothAddress() {
    const preferences = androidPlugins()?.Preferences;
    if (!preferences) return null;
    try {
      const { value } = await preferences.get({ key: BLUETOOTH_ADDRESS_KEY });
      return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
    } catch {
      return null;
    }
  },
};

function blank(value: string | null | undefined): boolean {
  return (value ?? "").trim() === "";
}

function errorText(error: unknown): string | null {
  if (error instanceof Error) return error.message;
  return typeof error === "string" && error !== "" ? error : null;
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function printerEntries(reply: unknown): PrinterListEntry[] {
  if (!Array.isArray(reply)) return [];
  return reply.filter(
    (entry): entry is PrinterListEntry =>
      typeof entry === "object" && entry !== null && typeof entry.name === "string" && typeof entry.is_default === "boolean",
  );
}

export type PrintTransport = ReturnType<typeof createPrintTransport>;

/** The transports over one host, each with its own caches (one per page in the application). */
export function createPrintTransport(host: PrintHost = pageHost) {
  let printerList: { entries: PrinterListEntry[]; at: number } | null = null;
  let printerListCall: Promise<PrinterListEntry[]> | null = null;
  let defaultPrinter: { name: string; at: number } | null = null;

  async function listDesktopPrinters(force = false): Promise<PrinterListEntry[]> {
    if (!force && printerList && Date.now() - printerList.at < PRINTER_LIST_CACHE_MS) return printerList.entries;
    if (printerListCall) return printerListCall;
    const call = (async () => {
      const reply = await host.invoke("list_printers", {}, PRINT_COMMAND_TIMEOUTS_MS.listPrinters);
      const entries = printerEntries(reply);
      printerList = { entries, at: Date.now() };
      return entries;
    })();
    printerListCall = call;
    try {
      return await call;
    } finally {
      printerListCall = null;
    }
  }

  async function isDesktopPrintAvailable(): Promise<boolean> {
    if (!host.hasShellIpc()) return false;
    try {
      await listDesktopPrinters();
      return true;
    } catch {
      return false;
    }
  }

  async function isAnyDirectPrintTransportAvailable(): Promise<boolean> {
    return (await isDesktopPrintAvailable()) || host.isAndroidApp();
  }

  async function defaultPrinterName(): Promise<string | null> {
    if (defaultPrinter && Date.now() - defaultPrinter.at < PRINTER_LIST_CACHE_MS) return defaultPrinter.name;
    if (!(await isDesktopPrintAvailable())) return null;
    try {
      const entry = (await listDesktopPrinters()).find((printer) => printer.is_default && !blank(printer.name));
      if (!entry) return null;
      defaultPrinter = { name: entry.name.trim(), at: Date.now() };
      return defaultPrinter.name;
    } catch {
      return null;
    }
  }

  async function sendRawToDesktop(
    printerName: string | null | undefined,
    printerHost: string | null | undefined,
    port: number | null | undefined,
    bytes: Uint8Array,
  ): Promise<void> {
    const dataBase64 = bytesToBase64(bytes);
    if (!host.hasShellIpc()) throw new DirectPrintError("no_shell", PRINT_TRANSPORT_TEXTS.desktopPrintUnavailable);
    if (!blank(printerHost)) {
      await host.invoke(
        "print_raw_tcp",
        { dataBase64, host: (printerHost ?? "").trim(), port: port ?? DEFAULT_PRINTER_PORT },
        PRINT_COMMAND_TIMEOUTS_MS.raw,
      );
      return;
    }
    if (blank(printerName)) throw new DirectPrintError("no_printer", PRINT_TRANSPORT_TEXTS.noPrinterName);
    await host.invoke(
      "print_raw_spooler",
      { dataBase64, printerName: (printerName ?? "").trim() },
      PRINT_COMMAND_TIMEOUTS_MS.raw,
    );
  }

  async function printSilentPdf(printerName: string | null | undefined, pdf: Uint8Array): Promise<void> {
    if (!host.hasShellIpc()) throw new DirectPrintError("no_shell", PRINT_TRANSPORT_TEXTS.silentPdfUnavailable);
    const name = (printerName ?? "").trim();
    await host.invoke(
      "print_pdf_silent",
      { printerName: name === "" ? null : name, pdfBase64: bytesToBase64(pdf) },
      PRINT_COMMAND_TIMEOUTS_MS.pdf,
    );
  }

  async function printBluetooth(address: string | null, bytes: Uint8Array): Promise<void> {
    const plugin = host.bluetoothPlugin();
    if (!plugin) throw new DirectPrintError("no_android_print", PRINT_TRANSPORT_TEXTS.noAndroidPrint);
    if (blank(address)) throw new DirectPrintError("no_bluetooth", PRINT_TRANSPORT_TEXTS.noBluetooth);
    const dataBase64 = bytesToBase64(bytes);
    let lastError: unknown = null;
    for (let attempt = 1; attempt <= BLUETOOTH_ATTEMPTS; attempt += 1) {
      try {
        await plugin.printRaw({ address: (address ?? "").trim(), dataBase64 });
        return;
      } catch (error) {
        lastError = error;
        if (attempt < BLUETOOTH_ATTEMPTS) await sleep(BLUETOOTH_BACKOFF_MS * attempt);
      }
    }
    throw new DirectPrintError("bluetooth_failed", errorText(lastError) ?? PRINT_TRANSPORT_TEXTS.bluetoothFailed);
  }

  async function sendRaw(target: RawPrintTarget, bytes: Uint8Array, bluetoothAddress?: string | null): Promise<void> {
    let printerName = target.printerName ?? null;
    if (target.connection === "windows_spooler" && blank(printerName) && blank(target.host)) {
      printerName = await defaultPrinterName();
      if (printerName === null) throw new DirectPrintError("no_printer", PRINT_TRANSPORT_TEXTS.noDefaultPrinter);
    }
    const port = target.port ?? DEFAULT_PRINTER_PORT;
    if (target.connection === "bluetooth") {
      await printBluetooth(bluetoothAddress ?? (await host.savedBluetoothAddress()), bytes);
      return;
    }
    if (await isDesktopPrintAvailable()) {
      await sendRawToDesktop(printerName, target.host, port, bytes);
      return;
    }
    if (host.isDesktopShell()) throw new DirectPrintError("no_shell", PRINT_TRANSPORT_TEXTS.noShellBuild);
    throw new DirectPrintError("no_bridge", PRINT_TRANSPORT_TEXTS.noBridge);
  }

  function sendRawToProfile(profile: PrinterProfile, bytes: Uint8Array, kind: "receipt" | "label" | "card"): Promise<void> {
    const target: RawPrintTarget = {
      connection: profile.connection,
      printerName: profile.printerName ?? null,
      host: profile.host ?? null,
      port: profile.port,
    };
    return kind === "receipt" ? printReceiptRaw(target, bytes) : printLabelRaw(target, bytes);
  }

  async function sendRawCopies(
    profile: PrinterProfile,
    bytes: Uint8Array,
    copies: number,
    kind: "receipt" | "label" | "card",
  ): Promise<void> {
    const count = Math.max(1, Math.floor(Number.isFinite(copies) ? copies : 1));
    for (let copy = 0; copy < count; copy += 1) await sendRawToProfile(profile, bytes, kind);
  }

  // Receipts and labels take the same road; two names keep the callers' intent readable.
  function printReceiptRaw(target: RawPrintTarget, bytes: Uint8Array, bluetoothAddress?: string | null) {
    return sendRaw(target, bytes, bluetoothAddress);
  }
  function printLabelRaw(target: RawPrintTarget, bytes: Uint8Array, bluetoothAddress?: string | null) {
    return sendRaw(target, bytes, bluetoothAddress);
  }

  return {
    host,
    listDesktopPrinters,
    isDesktopPrintAvailable,
    isAnyDirectPrintTransportAvailable,
    sendRawToDesktop,
    printSilentPdf,
    printReceiptRaw,
    printLabelRaw,
    sendRawToProfile,
    sendRawCopies,
  };
}

// ---------------------------------------------------------------------------
// The separate print service this build does not use: what the user sees is
// its texts, so a plain browser explains itself instead of failing silently.

export async function isPrintBridgeConnected(): Promise<boolean> {
  return false;
}

export async function listPrintBridgePrinters(): Promise<PrinterListEntry[]> {
  return [];
}

export async function printViaPrintBridge(): Promise<never> {
  throw new Error(PRINT_TRANSPORT_TEXTS.printBridgeUnused);
}

// ---------------------------------------------------------------------------
// The page's own transport: one set of caches per page.

let pageTransport: PrintTransport | null = null;

export function pagePrintTransport(): PrintTransport {
  pageTransport ??= createPrintTransport(pageHost);
  return pageTransport;
}

export function listDesktopPrinters(force = false): Promise<PrinterListEntry[]> {
  return pagePrintTransport().listDesktopPrinters(force);
}

export function isDesktopPrintAvailable(): Promise<boolean> {
  return pagePrintTransport().isDesktopPrintAvailable();
}

export function isAnyDirectPrintTransportAvailable(): Promise<boolean> {
  return pagePrintTransport().isAnyDirectPrintTransportAvailable();
}

export function sendRawToDesktop(
  printerName: string | null | undefined,
  host: string | null | undefined,
  port: number | null | undefined,
  bytes: Uint8Array,
): Promise<void> {
  return pagePrintTransport().sendRawToDesktop(printerName, host, port, bytes);
}

export function printReceiptRaw(target: RawPrintTarget, bytes: Uint8Array, bluetoothAddress?: string | null): Promise<void> {
  return pagePrintTransport().printReceiptRaw(target, bytes, bluetoothAddress);
}

export function printLabelRaw(target: RawPrintTarget, bytes: Uint8Array, bluetoothAddress?: string | null): Promise<void> {
  return pagePrintTransport().printLabelRaw(target, bytes, bluetoothAddress);
}

export function sendRawToProfile(profile: PrinterProfile, bytes: Uint8Array, kind: "receipt" | "label" | "card"): Promise<void> {
  return pagePrintTransport().sendRawToProfile(profile, bytes, kind);
}

export function sendRawCopies(
  profile: PrinterProfile,
  bytes: Uint8Array,
  copies: number,
  kind: "receipt" | "label" | "card",
): Promise<void> {
  return pagePrintTransport().sendRawCopies(profile, bytes, copies, kind);
}
