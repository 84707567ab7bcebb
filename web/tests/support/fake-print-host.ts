// A stand-in for the page's host as the print transports see it: records
// every shell command with its arguments and time-out, and answers each
// command as told (null, a rejection text, or never).
import type { BluetoothPrintPlugin, PrinterListEntry, PrintHost } from "@/lib/printing/print-transport";

export interface RecordedCall {
  command: string;
  args: Record<string, unknown>;
  timeoutMs: number;
  at: number;
}

export type CommandAnswer = { reply: unknown } | { reject: string } | "hang";

export interface FakePrintHostOptions {
  ipc?: boolean;
  desktopShell?: boolean;
  android?: boolean;
  printers?: PrinterListEntry[];
  bluetooth?: BluetoothPrintPlugin | null;
  bluetoothAddress?: string | null;
}

export interface FakePrintHost extends PrintHost {
  calls: RecordedCall[];
  answer(command: string, answer: CommandAnswer): void;
  /** The decoded bytes of every raw print command, in call order. */
  sentTexts(): string[];
}

export function fakePrintHost(options: FakePrintHostOptions = {}): FakePrintHost {
  const { ipc = true, android = false, bluetooth = null, bluetoothAddress = null } = options;
  const desktopShell = options.desktopShell ?? ipc;
  const answers = new Map<string, CommandAnswer>([
    ["list_printers", { reply: options.printers ?? [{ name: "Counter", is_default: true }] }],
  ]);
  const calls: RecordedCall[] = [];
  return {
    calls,
    answer(command, answer) {
      answers.set(command, answer);
    },
    sentTexts() {
      return calls
        .filter((call) => call.command.startsWith("print_raw"))
        .map((call) => Buffer.from(String(call.args.dataBase64), "base64").toString("utf8"));
    },
    hasShellIpc: () => ipc,
    isDesktopShell: () => desktopShell,
    isAndroidApp: () => android,
    isNativeShell: () => desktopShell || android,
    invoke(command, args, timeoutMs) {
      calls.push({ command, args, timeoutMs, at: Date.now() });
      const answer = answers.get(command) ?? { reply: null };
      if (answer === "hang") return new Promise(() => undefined);
      if ("reject" in answer) return Promise.reject(answer.reject);
      return Promise.resolve(answer.reply);
    },
    bluetoothPlugin: () => bluetooth,
    savedBluetoothAddress: async () => bluetoothAddress,
  };
}
