// The invoice settings page's live preview in headless Chromium: the time from
// a keystroke in "Display name" to the painted preview showing it, for an A4
// tax template and an 80 mm retail one. Run with
// `npx vitest bench --run bench/invoice-settings-preview.bench.ts`; figures are
// printed, nothing is asserted.
import { bench, describe } from "vitest";

import { medianOf, percentileOf } from "@/bench/timings";
import { buildSettingsPreviewProbe, exportStylesheets, launchChromium, openProbePage } from "@/e2e/browser";
import type { SettingsPreviewProbe } from "@/e2e/settings-preview-probe";

const RUNS = 60;
const WARM_UPS = 5;

// The figures are for React as the app ships it: the probe is bundled as a
// production build, which the bundler decides from NODE_ENV (the test runner's is "test").
const env = process.env as Record<string, string | undefined>;
const runnerEnv = env.NODE_ENV;
env.NODE_ENV = "production";
const [bundle, browser] = await Promise.all([buildSettingsPreviewProbe(), launchChromium()]).finally(() => {
  env.NODE_ENV = runnerEnv;
});
try {
  const page = await openProbePage(browser, bundle, "__settingsPreviewProbe", exportStylesheets());
  for (const [kind, paper] of [
    ["TAX", "A4"],
    ["RETAIL", "80 mm"],
  ] as const) {
    const timings = await page.evaluate(
      async ([which, runs, warmUps]) => {
        const probe = (window as unknown as { __settingsPreviewProbe: SettingsPreviewProbe }).__settingsPreviewProbe;
        await probe.mount(which);
        await probe.keystrokes(warmUps);
        return probe.keystrokes(runs);
      },
      [kind, RUNS, WARM_UPS] as const,
    );
    console.log(
      `invoice settings, ${paper} template, keystroke to updated preview (${RUNS} keystrokes): ` +
        `median ${medianOf(timings).toFixed(1)} ms, p95 ${percentileOf(timings, 0.95).toFixed(1)} ms, max ${percentileOf(timings, 1).toFixed(1)} ms`,
    );
  }
} finally {
  await browser.close();
}

describe("invoice settings preview in Chromium", () => {
  bench("figures printed above", () => undefined, { iterations: 1 });
});
