// The stub server of the test worker this code runs in. Vitest numbers its
// workers 1..maxWorkers (VITEST_POOL_ID) and runs one file at a time in each;
// e2e/global-setup.ts started one stub per worker, in that order.
import { inject } from "vitest";

export function workerStubOrigin(): string {
  const origins = inject("stubOrigins");
  const poolId = Number(process.env.VITEST_POOL_ID);
  const own = origins[poolId - 1];
  if (!own) throw new Error(`no stub server for test worker ${process.env.VITEST_POOL_ID} (${origins.length} started)`);
  return own;
}
