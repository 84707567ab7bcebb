// Runs in each test worker before its test file: a test file's
// `inject("stubOrigin")` answers the stub of the worker it runs in, so files
// running at the same time never share a stub's state. Vitest numbers its
// workers 1..maxWorkers (VITEST_POOL_ID), and one worker runs one file at a time.
import { inject } from "vitest";

const origins = inject("stubOrigins");
const poolId = Number(process.env.VITEST_POOL_ID);
const own = origins[poolId - 1];
if (!own) throw new Error(`no stub server for test worker ${process.env.VITEST_POOL_ID} (${origins.length} started)`);

// `inject` reads the context the runner handed this worker; vitest keeps no
// per-worker value of its own, so the worker's stub is written there.
const workerState = (globalThis as { __vitest_worker__?: { providedContext: Record<string, unknown> } }).__vitest_worker__;
if (!workerState) throw new Error("the browser tests must run under vitest");
workerState.providedContext.stubOrigin = own;
