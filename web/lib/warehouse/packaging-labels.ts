// Packaging (carton) labels: each carton's fields become one label document
// of the wholesale carton layout, and all of them go to the printer as one
// label job, so a batch of receiving stickers is one job, not one per code.
import { buildLabelDocument, type LabelDocument } from "@/lib/printing/label-document";
import { printLabelDocuments, type PrintJobRunner } from "@/lib/printing/label-print-jobs";
import type { PrintResult } from "@/lib/printing/print-job";

export const PACKAGING_LABEL_TEXTS = {
  qtyPieces: (qty: number) => `QTY: ${qty} PCS`,
  packMonth: (label: string, month: string) => `${label}: ${month}`,
  defaultOrganization: "Vantrel",
} as const;

export interface PackagingCarton {
  inventoryItemId: string;
  productName: string;
  partNumber: string;
  /** The code printed as the carton's barcode. */
  genericBarcode: string;
  mrpPaise: number | null;
  qtyPcs: number;
  packMonthLabel: string;
  packMonth: string;
  titleLines: readonly string[];
  packerCode: string | null;
  hsn: string | null;
  copies: number;
}

/** One carton's label document. */
export function packagingLabelDocument(carton: PackagingCarton, organizationName: string | null): LabelDocument {
  const base = buildLabelDocument({
    data: { name: carton.productName, barcode: carton.genericBarcode, sku: carton.partNumber, branding: { shopName: organizationName, brandName: null, logoUrl: null } },
    size: "full",
    copies: carton.copies,
  });
  return {
    ...base,
    template: "wholesale_tarnwick_split",
    wholesaleTarnwickLayout: "split",
    wholesaleTarnwick: {
      partNumber: carton.partNumber,
      leftLines: carton.titleLines.slice(0, 3),
      mrpMain: null,
      mrpSub: null,
      qtyLine: PACKAGING_LABEL_TEXTS.qtyPieces(carton.qtyPcs),
      packMonthLine: PACKAGING_LABEL_TEXTS.packMonth(carton.packMonthLabel, carton.packMonth),
      packByLine: carton.packerCode,
      supplierLine: null,
      hsnLine: carton.hsn,
      companyLine: organizationName?.trim() || PACKAGING_LABEL_TEXTS.defaultOrganization,
    },
  };
}

/** Prints the receiving cartons' wholesale labels as one label job. */
export function printReceivingCartonLabels(
  cartons: readonly PackagingCarton[],
  organizationName: string | null,
  orgSettings: unknown,
  run?: PrintJobRunner,
): Promise<PrintResult> {
  const documents = cartons.map((carton) => packagingLabelDocument(carton, organizationName));
  return printLabelDocuments(documents, "full", orgSettings, undefined, undefined, run);
}
