import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  DEFAULT_DIRECT_PRINTER_CONFIG,
  directPrinterConfigFromOrgSettings,
  mergeDirectPrinterConfig,
  normalizePrinterPort,
  PRINTER_STORAGE_KEYS,
  readDevicePrinterConfig,
  readDevicePrinterIds,
  resolveDirectPrinterConfig,
} from "./printer-config";
import {
  isPrinterTargetConfigured,
  labelDirectPrintBlocked,
  labelPrintAllowsBrowserFallback,
  printerProfiles,
  resolveReceiptPrintChannel,
  shouldPrintLabelsViaBrowser,
  labelPrinterUnchosen,
} from "./printer-profiles";

class MemoryStorage {
  readonly items = new Map<string, string>();
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.items.set(key, value);
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
}

let storage: MemoryStorage;

beforeEach(() => {
  storage = new MemoryStorage();
  vi.stubGlobal("localStorage", storage);
});
afterEach(() => {
  vi.unstubAllGlobals();
});

function store(key: string, value: unknown): void {
  storage.setItem(key, typeof value === "string" ? value : JSON.stringify(value));
}

const orgWith = (printers: unknown) => ({ shop: { printers } });

describe("printer configuration", () => {
  it.each([
    [0, 9100],
    [70000, 9100],
    ["9100", 9100],
    ["9200", 9100],
    [9100.7, 9100],
    [0.5, 9100],
    [1.9, 1],
    [65535.4, 65535],
    [Number.NaN, 9100],
    [515, 515],
  ])("reads port %j as %i", (port, expected) => {
    expect(normalizePrinterPort(port)).toBe(expected);
    expect(directPrinterConfigFromOrgSettings(orgWith({ receipt: { port }, label: { port } })).label.port).toBe(expected);
  });

  it("gives the defaults without printers, and normalises every field of a hand-edited one", () => {
    expect(directPrinterConfigFromOrgSettings({ shop: {} })).toEqual(DEFAULT_DIRECT_PRINTER_CONFIG);
    expect(DEFAULT_DIRECT_PRINTER_CONFIG.receipt).toEqual({
      mode: "auto",
      connection: "windows_spooler",
      port: 9100,
      autoCut: true,
      openCashDrawer: false,
      browserWhenQr: false,
      matchPreview: true,
    });
    expect(DEFAULT_DIRECT_PRINTER_CONFIG.label).toEqual({ mode: "auto", language: "TSPL", connection: "windows_spooler", port: 9100 });
    const messy = orgWith({
      receipt: { mode: "fax", connection: "usb", printerName: "  TVS RP3160 ", autoCut: "yes", receiptPaperWidth: "76mm", extra: 1 },
      label: { language: "ZPL", connection: "network", host: " 10.0.0.9 ", printerName: 42 },
    });
    expect(directPrinterConfigFromOrgSettings(messy)).toEqual({
      receipt: { ...DEFAULT_DIRECT_PRINTER_CONFIG.receipt, printerName: "TVS RP3160" },
      label: { mode: "auto", language: "ZPL", connection: "network", host: "10.0.0.9", port: 9100 },
    });
    // A bare configuration is read as itself; a lone part gets the other's defaults.
    expect(directPrinterConfigFromOrgSettings({ receipt: { mode: "direct" }, label: {} }).receipt.mode).toBe("direct");
    expect(directPrinterConfigFromOrgSettings(orgWith({ label: { mode: "browser" } })).receipt).toEqual(DEFAULT_DIRECT_PRINTER_CONFIG.receipt);
  });

  it("merges the parts an override has, taking its absent names too", () => {
    const base = { receipt: { printerName: "Counter", host: "10.0.0.2", port: 9200, openCashDrawer: true }, label: { printerName: "Zebra" } };
    const merged = mergeDirectPrinterConfig(base, { receipt: { mode: "direct", port: 0 } });
    expect(merged.receipt).toMatchObject({ mode: "direct", port: 9100, openCashDrawer: true });
    expect(merged.receipt.printerName).toBeUndefined();
    expect(merged.receipt.host).toBeUndefined();
    expect(merged.label.printerName).toBe("Zebra");
  });
});

describe("the device copy", () => {
  const organization = orgWith({ receipt: { printerName: "Org receipt", mode: "direct" }, label: { printerName: "Org label" } });

  it("is ignored when it lacks a part, or cannot be read", () => {
    store(PRINTER_STORAGE_KEYS.directConfig, { receipt: { printerName: "Device receipt" } });
    expect(readDevicePrinterConfig()).toBeNull();
    expect(resolveDirectPrinterConfig(organization).receipt.printerName).toBe("Org receipt");
    store(PRINTER_STORAGE_KEYS.directConfig, "{not json");
    expect(resolveDirectPrinterConfig(organization).receipt.printerName).toBe("Org receipt");
    store(PRINTER_STORAGE_KEYS.devicePrinterIds, "[1,2");
    expect(readDevicePrinterIds()).toEqual({});
  });

  it("without a printer name removes the organisation's on this device", () => {
    store(PRINTER_STORAGE_KEYS.directConfig, { receipt: { mode: "auto" }, label: { printerName: "Device label" } });
    const resolved = resolveDirectPrinterConfig(organization);
    expect(resolved.receipt.printerName).toBeUndefined();
    expect(resolved.receipt.mode).toBe("auto");
    expect(resolved.label.printerName).toBe("Device label");
  });

  it("survives storage that throws", () => {
    vi.stubGlobal("localStorage", {
      getItem: () => {
        throw new Error("denied");
      },
    });
    expect(resolveDirectPrinterConfig(organization).receipt.printerName).toBe("Org receipt");
    expect(readDevicePrinterIds()).toEqual({});
  });
});

describe("printer profiles", () => {
  it("names the card printer only by the device id, never by the label printer", () => {
    const organization = orgWith({ receipt: { printerName: "Org receipt" }, label: { printerName: "Org label", mode: "direct" } });
    expect(printerProfiles.resolve("card", organization).printerName).toBeUndefined();
    expect(printerProfiles.resolve("card", organization).mode).toBe("direct");
    store(PRINTER_STORAGE_KEYS.devicePrinterIds, { label: "Desk TSC", card: "Fargo DTC1250e" });
    expect(printerProfiles.resolve("card", organization).printerName).toBe("Fargo DTC1250e");
    expect(printerProfiles.resolve("label", organization).printerName).toBe("Desk TSC");
    expect(printerProfiles.resolve("receipt", organization).printerName).toBe("Org receipt");
  });

  it.each([
    ["receipt", { receipt: { receiptPaperWidth: "58mm" } }, 384, ["escpos"]],
    ["receipt", { receipt: { receiptPaperWidth: "80mm" } }, 560, ["escpos"]],
    ["receipt", {}, 560, ["escpos"]],
    ["label", { label: { language: "TSPL" } }, 400, ["tspl"]],
    ["label", { label: { language: "ZPL" } }, 400, ["zpl"]],
    ["card", {}, 684, ["fgl"]],
  ] as const)("a %s profile of %j is %i dots wide", (kind, printers, width, languages) => {
    const profile = printerProfiles.resolve(kind, orgWith(printers));
    expect(profile.capabilities).toMatchObject({ dpi: 203, maxWidthDots: width, languages, supportsRaster: kind === "receipt" });
  });

  it("takes the dot density from the device calibration", () => {
    store(PRINTER_STORAGE_KEYS.dpiCalibration, { label: 300, receipt: "x" });
    expect(printerProfiles.resolve("label", null).capabilities).toMatchObject({ dpi: 300, maxWidthDots: 591 });
    expect(printerProfiles.resolve("receipt", null).capabilities.dpi).toBe(203);
  });

  it("tells a configured target", () => {
    expect(isPrinterTargetConfigured({ connection: "bluetooth" })).toBe(true);
    expect(isPrinterTargetConfigured({ connection: "network", host: "  ", printerName: "X" })).toBe(false);
    expect(isPrinterTargetConfigured({ connection: "windows_spooler", printerName: " TSC " })).toBe(true);
    expect(printerProfiles.isLabelDirectConfigured(orgWith({ label: { connection: "network", host: "10.0.0.5" } }))).toBe(true);
    expect(printerProfiles.isLabelDirectConfigured(null)).toBe(false);
  });
});

describe("print channels", () => {
  it("sends receipts directly only with a transport, and never in browser mode", () => {
    expect(resolveReceiptPrintChannel("browser", true)).toBe("browser");
    expect(resolveReceiptPrintChannel("auto", true)).toBe("direct");
    expect(resolveReceiptPrintChannel("direct", false)).toBe("browser");
  });

  const label = (mode: "auto" | "direct" | "browser", printerName?: string) =>
    ({ mode, connection: "windows_spooler", printerName }) as const;

  it.each([
    // mode, name, transport, shell -> via browser, blocked, fallback, printer to choose first
    ["browser", undefined, true, true, true, false, false, false],
    ["auto", undefined, false, false, true, false, true, false],
    ["auto", "TSC", false, false, false, false, false, false],
    ["auto", undefined, true, false, false, false, true, true],
    ["auto", undefined, false, true, false, false, false, true],
    ["direct", undefined, false, false, false, true, false, false],
    ["direct", undefined, false, true, false, false, false, true],
    ["direct", "TSC", false, true, false, false, false, false],
  ] as const)("label %s %s transport=%s shell=%s", (mode, name, transport, shell, viaBrowser, blocked, fallback, unchosen) => {
    expect(shouldPrintLabelsViaBrowser(label(mode, name), transport, shell)).toBe(viaBrowser);
    expect(labelDirectPrintBlocked(label(mode, name), transport, shell)).toBe(blocked);
    expect(labelPrinterUnchosen(label(mode, name), transport, shell)).toBe(unchosen);
    expect(labelPrintAllowsBrowserFallback(label(mode, name), shell)).toBe(fallback);
  });
});
