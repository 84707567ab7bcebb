// The trial balance of a wholesaler with many parties: 5,000 party ledgers
// under three groups. Prints the median and 95th percentile of writing the
// groups CSV rows and of laying out the fully expanded group tree; the
// target is under 50 ms each. Nothing is asserted.
//
// Run: cd web && npx vitest bench --run bench/books-groups.bench.ts
import { bench, describe } from "vitest";

import { medianOf, percentileOf, timeRuns } from "@/bench/timings";
import { trialBalanceGroupRows } from "@/lib/books/books-files";
import { allGroupIds, groupTreeRows, type GroupNode } from "@/lib/books/books-reports";

const PARTY_COUNT = 5_000;
const GROUPS = ["Sundry debtors", "Sundry creditors", "Loans and advances"];

const tree: GroupNode[] = GROUPS.map((name, groupIndex) => {
  const ledgers = Array.from({ length: Math.ceil(PARTY_COUNT / GROUPS.length) }, (_, index) => ({
    code: `P${groupIndex}-${index}`,
    name: `Party ${groupIndex}-${index}, "Traders"`,
    debitPaise: String((index * 7_919 + 13) % 9_000_000),
    creditPaise: "0",
    isPartyLedger: true,
  }));
  return { id: `g-${groupIndex}`, name, debitPaise: "1", creditPaise: "0", children: [], ledgers };
});
const expanded = allGroupIds(tree);

function report(label: string, timings: number[]): void {
  console.log(`${label}: median ${medianOf(timings).toFixed(2)} ms, p95 ${percentileOf(timings, 0.95).toFixed(2)} ms (target under 50 ms)`);
}

report(`groups CSV rows, ${PARTY_COUNT} party ledgers under ${GROUPS.length} groups`, timeRuns(() => trialBalanceGroupRows(tree), 50, 5));
report(`fully expanded group tree, ${PARTY_COUNT} party ledgers`, timeRuns(() => groupTreeRows(tree, expanded), 50, 5));

describe("books group tree", () => {
  bench("groups CSV rows", () => {
    trialBalanceGroupRows(tree);
  });
  bench("expanded tree rows", () => {
    groupTreeRows(tree, expanded);
  });
});
