// The local work of one scan on the packing board must stay well under a
// frame: routing the code to a pack, adding it locally, and merging the next
// reload, on a slip of 300 lines with 40 packs of 100 scans each. Prints the
// median and 95th percentile of that work; nothing is asserted.
//
// Run: cd web && npx vitest bench --run bench/pack-board.bench.ts
import { bench, describe } from "vitest";

import { medianOf, percentileOf, timeRuns } from "@/bench/timings";
import {
  addScanLocally,
  linesSignature,
  mergeSessions,
  routeScan,
  type BoardOrderLine,
  type WarehouseCarton,
  type WarehouseScanResult,
} from "@/lib/warehouse/pack-board";

const LINE_COUNT = 300;
const PACK_COUNT = 40;
const SCANS_PER_PACK = 100;

const lines: BoardOrderLine[] = Array.from({ length: LINE_COUNT }, (_, index) => ({
  id: `line-${index}`,
  productName: `Category ${index % 12} — Product ${index}`,
  requiredQtyPcs: 500,
  packedQtyPcs: 100,
  loadedQtyPcs: 50,
}));

function pack(index: number): WarehouseCarton {
  const itemId = `item-${index % LINE_COUNT}`;
  return {
    id: `pack-${index}`,
    code: `PKG-${String(index).padStart(5, "0")}`,
    boardStatus: index % 5 === 0 ? "LOADED" : "OPEN",
    staffId: null,
    staffName: null,
    openedBy: null,
    scans: Array.from({ length: SCANS_PER_PACK }, (_, scan) => `B-${index}-${scan}`),
    packedLines: [{ productName: `Product ${index}`, bundleCount: SCANS_PER_PACK, qtyPcs: SCANS_PER_PACK * 5, inventoryItemId: itemId }],
  };
}

const local = Array.from({ length: PACK_COUNT }, (_, index) => pack(index));
const server = local.map((carton) => ({ ...carton, scans: carton.scans.slice(0, SCANS_PER_PACK - 1) }));
const pending = new Set(local.slice(0, 10).map((carton) => carton.id));

let serial = 0;
function oneScan(): unknown {
  serial += 1;
  const target = 1 + (serial % (PACK_COUNT - 1));
  const scan: WarehouseScanResult = {
    kind: "BUNDLE",
    code: `N-${serial}`,
    productName: `Product ${target}`,
    qtyPcs: 5,
    inventoryItemId: `item-${target % LINE_COUNT}`,
    supplierName: null,
    printedAt: null,
    manufacturingDate: null,
  };
  const route = routeScan(local, local[1]?.id ?? null, scan);
  const id = route.kind === "use" ? route.cartonId : (local[1]?.id ?? "");
  const carton = local.find((candidate) => candidate.id === id) ?? local[1]!;
  const added = addScanLocally(carton, scan.code, scan);
  const merged = mergeSessions({
    local: local.map((candidate) => (candidate.id === added.id ? added : candidate)),
    server,
    sameSlip: true,
    activeId: added.id,
    newPackRequested: false,
    pendingCartonIds: pending,
  });
  return [merged.activeId, linesSignature(lines)];
}

const timings = timeRuns(oneScan, 400, 50);
console.log(
  `one scan on ${LINE_COUNT} lines, ${PACK_COUNT} packs x ${SCANS_PER_PACK} scans: median ${medianOf(timings).toFixed(3)} ms, p95 ${percentileOf(timings, 0.95).toFixed(3)} ms (frame 16 ms)`,
);

let lastResult: unknown;
describe("pack board", () => {
  bench("route, add and merge one scan", () => {
    lastResult = oneScan();
  });
});
void lastResult;
