import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { fakePrintHost } from "@/tests/support/fake-print-host";

import { DirectPrintError } from "./print-errors";
import { createPrintTransport, PRINT_TRANSPORT_TEXTS } from "./print-transport";
import type { PrinterConnection } from "./printer-config";
import type { PrinterProfile } from "./printer-profiles";

const BYTES = new TextEncoder().encode("RAW");
const BASE64 = "UkFX";

function profile(connection: PrinterConnection, printerName?: string, host?: string, port = 9100): PrinterProfile {
  return {
    kind: "receipt",
    mode: "auto",
    connection,
    port,
    ...(printerName === undefined ? {} : { printerName }),
    ...(host === undefined ? {} : { host }),
    capabilities: { supportsRaster: true, dpi: 203, maxWidthDots: 560, languages: ["escpos"] },
  };
}

describe("raw sends choose their road", () => {
  const cases: Array<{
    name: string;
    target: PrinterProfile;
    host: Parameters<typeof fakePrintHost>[0];
    command?: { command: string; args: Record<string, unknown>; timeoutMs: number };
    error?: string;
  }> = [
    {
      name: "spooler queue by its trimmed name",
      target: profile("windows_spooler", "  Counter  "),
      host: {},
      command: { command: "print_raw_spooler", args: { dataBase64: BASE64, printerName: "Counter" }, timeoutMs: 30_000 },
    },
    {
      name: "no name and no host: the default printer",
      target: profile("windows_spooler", " "),
      host: { printers: [{ name: "Other", is_default: false }, { name: " Front desk ", is_default: true }] },
      command: { command: "print_raw_spooler", args: { dataBase64: BASE64, printerName: "Front desk" }, timeoutMs: 30_000 },
    },
    {
      name: "a host wins over a name, on the configured port",
      target: profile("network", "Counter", " 10.0.0.9 ", 9101),
      host: {},
      command: { command: "print_raw_tcp", args: { dataBase64: BASE64, host: "10.0.0.9", port: 9101 }, timeoutMs: 30_000 },
    },
    {
      name: "a spooler target with a host still goes over TCP",
      target: profile("windows_spooler", "Counter", "10.0.0.9"),
      host: {},
      command: { command: "print_raw_tcp", args: { dataBase64: BASE64, host: "10.0.0.9", port: 9100 }, timeoutMs: 30_000 },
    },
    {
      name: "no default printer",
      target: profile("windows_spooler"),
      host: { printers: [{ name: "Other", is_default: false }] },
      error: PRINT_TRANSPORT_TEXTS.noDefaultPrinter,
    },
    {
      name: "inside the shell without its print commands",
      target: profile("windows_spooler", "Counter"),
      host: { ipc: false, desktopShell: true },
      error: PRINT_TRANSPORT_TEXTS.noShellBuild,
    },
    {
      name: "a plain browser",
      target: profile("network", undefined, "10.0.0.9"),
      host: { ipc: false, desktopShell: false },
      error: PRINT_TRANSPORT_TEXTS.noBridge,
    },
  ];

  it.each(cases)("$name", async ({ target, host: hostOptions, command, error }) => {
    const host = fakePrintHost(hostOptions);
    const transport = createPrintTransport(host);
    const send = transport.sendRawToProfile(target, BYTES, "receipt");
    if (error) {
      await expect(send).rejects.toThrow(error);
      expect(host.calls.filter((call) => call.command !== "list_printers")).toEqual([]);
      return;
    }
    await send;
    const sent = host.calls.filter((call) => call.command !== "list_printers");
    expect(sent.map(({ command: name, args, timeoutMs }) => ({ command: name, args, timeoutMs }))).toEqual([command]);
  });

  it("sends every copy after the one before succeeded, and stops at a failure", async () => {
    const host = fakePrintHost();
    const transport = createPrintTransport(host);
    await transport.sendRawCopies(profile("windows_spooler", "Counter"), BYTES, 3, "receipt");
    expect(host.sentTexts()).toEqual(["RAW", "RAW", "RAW"]);

    host.answer("print_raw_spooler", { reject: 'Could not open printer "Counter" (1001)' });
    const failed = transport.sendRawCopies(profile("windows_spooler", "Counter"), BYTES, 3, "receipt");
    await expect(failed).rejects.toBe('Could not open printer "Counter" (1001)');
    expect(host.sentTexts()).toHaveLength(4);
  });

  it("a silent PDF names no printer when the name is blank, with its own time-out", async () => {
    const host = fakePrintHost();
    await createPrintTransport(host).printSilentPdf("  ", new Uint8Array([37, 80, 68, 70]));
    expect(host.calls.at(-1)).toMatchObject({
      command: "print_pdf_silent",
      args: { printerName: null, pdfBase64: "JVBERg==" },
      timeoutMs: 45_000,
    });
  });
});

describe("Bluetooth printing in the Android app", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("tries three times, waiting 400 then 800 ms, then fails with the last error", async () => {
    const attempts: number[] = [];
    const plugin = {
      printRaw: vi.fn(async () => {
        attempts.push(Date.now());
        throw new Error("socket closed");
      }),
    };
    const host = fakePrintHost({ ipc: false, android: true, bluetooth: plugin, bluetoothAddress: "AA:BB" });
    const send = createPrintTransport(host).sendRawToProfile(profile("bluetooth"), BYTES, "receipt");
    const outcome = send.catch((error: unknown) => error);
    await vi.runAllTimersAsync();
    const error = await outcome;
    expect(error).toBeInstanceOf(DirectPrintError);
    expect(error).toMatchObject({ code: "bluetooth_failed", message: "socket closed" });
    expect(attempts.slice(1).map((at, index) => at - attempts[index]!)).toEqual([400, 800]);
    expect(plugin.printRaw).toHaveBeenCalledWith({ address: "AA:BB", dataBase64: BASE64 });
  });

  it.each([
    { name: "no plugin", bluetooth: null, address: "AA:BB", code: "no_android_print" },
    { name: "no paired printer", bluetooth: { printRaw: async () => null }, address: null, code: "no_bluetooth" },
  ])("$name", async ({ bluetooth, address, code }) => {
    const host = fakePrintHost({ ipc: false, android: true, bluetooth, bluetoothAddress: address });
    await expect(createPrintTransport(host).sendRawToProfile(profile("bluetooth"), BYTES, "label")).rejects.toMatchObject({
      code,
    });
  });
});

describe("the printer list is asked of the shell at most once a minute", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const listCalls = (host: ReturnType<typeof fakePrintHost>) => host.calls.filter((call) => call.command === "list_printers");

  it("shares one call among concurrent callers and keeps the list for 60 s unless forced", async () => {
    const host = fakePrintHost();
    const transport = createPrintTransport(host);
    const lists = await Promise.all([transport.listDesktopPrinters(), transport.listDesktopPrinters()]);
    expect(lists[0]).toEqual([{ name: "Counter", is_default: true }]);
    expect(listCalls(host)).toHaveLength(1);
    expect(listCalls(host)[0]!.timeoutMs).toBe(15_000);

    vi.advanceTimersByTime(59_999);
    await transport.listDesktopPrinters();
    expect(listCalls(host)).toHaveLength(1);
    await transport.listDesktopPrinters(true);
    expect(listCalls(host)).toHaveLength(2);
    vi.advanceTimersByTime(60_000);
    await transport.listDesktopPrinters();
    expect(listCalls(host)).toHaveLength(3);
  });

  it("does not keep a failure, and counts a null reply as no printers", async () => {
    const host = fakePrintHost();
    host.answer("list_printers", { reject: "Failed to list printers: scheduler down" });
    const transport = createPrintTransport(host);
    await expect(transport.listDesktopPrinters()).rejects.toBe("Failed to list printers: scheduler down");
    expect(await transport.isDesktopPrintAvailable()).toBe(false);
    host.answer("list_printers", { reply: null });
    expect(await transport.listDesktopPrinters()).toEqual([]);
    expect(listCalls(host)).toHaveLength(3);
  });
});
