// A shop item and a wholesale carton or strip label, as the label encoders,
// their tests and the label benchmark print them.
import {
  buildLabelDocument,
  FULL_LABEL_FIELDS_DEFAULT,
  type LabelDocument,
  type ShopLabelData,
  type WholesaleSplitLayout,
} from "@/lib/printing/label-document";

export function shopItem(overrides: Partial<ShopLabelData> = {}): ShopLabelData {
  return {
    name: "Cotton Shirt",
    barcode: "8901030865121",
    priceLabel: "Rate   ₹450 /-",
    productSize: "XL",
    color: "Blue",
    branding: { shopName: "Sharma Stores", brandName: "Sharma", logoUrl: null },
    fields: { ...FULL_LABEL_FIELDS_DEFAULT },
    ...overrides,
  };
}

export function wholesaleLabel(layout: WholesaleSplitLayout, overrides: Partial<LabelDocument> = {}): LabelDocument {
  const carton = layout === "split";
  const base = buildLabelDocument({ data: shopItem({ name: "Head Lamp", barcode: carton ? "8901030865121" : "BR2041-10" }), size: "full" });
  return {
    ...base,
    widthMm: carton ? 100 : 48,
    heightMm: carton ? 50 : 14,
    template: "wholesale_tarnwick_split",
    wholesaleTarnwickLayout: layout,
    wholesaleTarnwick: {
      partNumber: "BR-2041",
      leftLines: ["HEAD LAMP", "ASSEMBLY FRONT", "RED"],
      mrpMain: "M.R.P = ₹1,250/-\u00a0EACH",
      mrpSub: "(Including All Taxes)",
      qtyLine: "QTY : 10 PCS",
      packMonthLine: "PKG. MONTH : 03/2026",
      packByLine: "PACKED BY : K7",
      supplierLine: null,
      hsnLine: null,
      companyLine: "Sharma Auto Parts",
    },
    ...overrides,
  };
}
