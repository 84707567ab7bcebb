// The office's "Wholesale reports" page: the three reads, their words, and the
// downloads' requests and file names.
import { z } from "zod";

import { withQueryParams } from "@/lib/api/api-client";

export const WHOLESALE_REPORTS_EXPORT_PATH = "/api/v1/wholesale/reports/export";

export const REPORT_SCOPES = ["summary", "ops", "receive", "orders"] as const;
export type ReportScope = (typeof REPORT_SCOPES)[number];
export const REPORT_FORMATS = ["json", "csv", "xlsx"] as const;
export type ReportFormat = (typeof REPORT_FORMATS)[number];
export type DownloadFormat = Exclude<ReportFormat, "json">;

export const WHOLESALE_REPORTS_TEXTS = {
  title: "Wholesale reports",
  intro:
    "Office view — packing productivity and order progress. For bundle-level trace and barcode lookup, use Warehouse operations → Trace & lookup.",
  traceLink: "Warehouse operations → Trace & lookup",
  loading: "Loading…",
  loadFailed: "Could not load reports",
  tryAgain: "Try again",
  bundlesCard: "Registered bundles",
  ordersCard: "Party orders",
  manageOrders: "Manage orders",
  receivingTitle: "Receiving labels",
  receivingToday: (printed: number, received: number, pending: number) =>
    `Printed labels are not stock. Today: ${printed} printed, ${received} received, ${pending} still pending scan.`,
  colProduct: "Product",
  colStock: "Available stock",
  colPrinted: "Printed",
  colReceived: "Received",
  colPending: "Pending",
  receivingEmpty: "No receiving labels yet.",
  floorTitle: "Floor productivity",
  floorHint: "Bundles scanned into packaging and packaging loaded — by staff (from warehouse events).",
  from: "From",
  to: "To",
  apply: "Apply",
  csv: "CSV",
  excel: "Excel",
  totals: (bundles: number, pcs: number, cartons: number) => `Totals: ${bundles} bundles · ${pcs} pcs · ${cartons} packaging loaded`,
  colStaff: "Staff",
  colPackerCode: "Packer code",
  colBundles: "Bundles",
  colPcs: "Pcs",
  colLoaded: "Packaging loaded",
  floorEmpty: "No packing events in this range yet.",
  ordersTitle: "Party order summary",
  ordersHint: "Required vs loaded quantities and bill numbers.",
  downloadStarted: "Download started",
  exportFailed: "Export failed",
  footer: "Downloads use your signed-in session.",
  dash: "—",
} as const;

export const traceSummarySchema = z.object({ bundleCount: z.number(), orderCount: z.number() });
export type TraceSummary = z.infer<typeof traceSummarySchema>;

const countsSchema = z.object({ printed: z.number(), received: z.number(), pending: z.number() });
export const receiveLabelsReportSchema = z.object({
  today: countsSchema,
  items: z.array(
    countsSchema.extend({ inventoryItemId: z.string(), productName: z.string(), currentStock: z.number() }),
  ),
});
export type ReceiveLabelsReport = z.infer<typeof receiveLabelsReportSchema>;

const opsTotalsSchema = z.object({ bundlesAdded: z.number(), pcsPacked: z.number(), cartonsLoaded: z.number() });
export const warehouseOpsRowSchema = opsTotalsSchema.extend({
  staffId: z.string(),
  staffName: z.string(),
  packerCode: z.string().nullable().optional(),
});
export type WarehouseOpsRow = z.infer<typeof warehouseOpsRowSchema>;
export const wholesaleOpsReportSchema = z.object({ rows: z.array(warehouseOpsRowSchema), totals: opsTotalsSchema });
export type WholesaleOpsReport = z.infer<typeof wholesaleOpsReportSchema>;

export interface ReportRange {
  from: string;
  to: string;
}

/** The export request of one scope; `from` and `to` ride along on the ops scope when set. */
export function reportExportPath(scope: ReportScope, format: ReportFormat, range?: ReportRange): string {
  const dates = scope === "ops" && range ? { from: range.from.trim(), to: range.to.trim() } : {};
  return withQueryParams(WHOLESALE_REPORTS_EXPORT_PATH, { format, scope, ...dates });
}

export function reportFileName(scope: "ops" | "orders", format: DownloadFormat): string {
  return `${scope === "ops" ? "warehouse-ops" : "party-orders"}.${format}`;
}

export function opsTotalsLine(totals: WholesaleOpsReport["totals"]): string {
  return WHOLESALE_REPORTS_TEXTS.totals(totals.bundlesAdded, totals.pcsPacked, totals.cartonsLoaded);
}

/** A failure's message for the toast, else "Try again". */
export function reportFailureDetail(error: unknown): string {
  const message = error instanceof Error ? error.message.trim() : "";
  return message !== "" ? message : WHOLESALE_REPORTS_TEXTS.tryAgain;
}
