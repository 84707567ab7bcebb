// One file of the isolation check: it first gives the files before it in its
// worker time for anything they left to act, then writes down what it can see
// of them, and leaves the same things behind for the files after it.
import { appendFileSync } from "node:fs";

import { it, vi } from "vitest";

const LOG = process.env.ISOLATION_LOG ?? "";
const MARK = "ISOLATION_MARK";

export interface IsolationEntry {
  file?: string;
  seen?: { env: string | null; global: unknown; fakeClock: boolean };
  timerOf?: string;
}

function write(entry: IsolationEntry): void {
  appendFileSync(LOG, `${JSON.stringify(entry)}\n`);
}

export function leaveAndLook(file: string): void {
  it(`${file} sees nothing another file left`, async () => {
    await new Promise((resolve) => setTimeout(resolve, 600));
    write({
      file,
      seen: {
        env: process.env[MARK] ?? null,
        global: (globalThis as Record<string, unknown>)[MARK] ?? null,
        fakeClock: new Date().getFullYear() === 2000,
      },
    });
    vi.stubEnv(MARK, file);
    (globalThis as Record<string, unknown>)[MARK] = file;
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2000-06-01T00:00:00Z"));
    setTimeout(() => write({ timerOf: file }), 300);
  });
}
