// Runs in each test worker before its test file. Every worker has a stub
// server of its own, yet a test file and its pages still talk to the origin
// compiled into the export (`inject("stubOrigin")`), as when one stub served
// them all: the worker's Chromium connects there to the worker's stub (see
// CHROMIUM_ARGS in e2e/browser.ts), and the worker's own calls (`fetch`, as in
// resetStub and postToStub) are sent to it here. Files running side by side
// therefore never share a stub's state, and pages keep their one origin.
import { inject } from "vitest";

import { workerStubOrigin } from "./worker-origin";

const exportOrigin = inject("exportOrigin");
const own = workerStubOrigin();

type Fetch = typeof globalThis.fetch;
const ORIGINAL_FETCH = Symbol.for("vantrel.e2e.originalFetch");
const holder = globalThis as unknown as Record<symbol, Fetch | undefined>;
const original: Fetch = holder[ORIGINAL_FETCH] ?? globalThis.fetch;
holder[ORIGINAL_FETCH] = original;

/** The request sent to this worker's stub when it is for the export's origin; anything else as it is. */
function toOwnStub(input: Parameters<Fetch>[0]): Parameters<Fetch>[0] {
  let url: URL;
  try {
    url = new URL(input instanceof Request ? input.url : String(input));
  } catch {
    return input;
  }
  if (url.origin !== exportOrigin) return input;
  const target = new URL(`${url.pathname}${url.search}${url.hash}`, own).toString();
  return input instanceof Request ? new Request(target, input) : target;
}

globalThis.fetch = own === exportOrigin ? original : (input, init) => original(toOwnStub(input), init);
