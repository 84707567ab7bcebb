// Label templates: pages of a fixed size in millimetres with absolutely
// placed text, barcode and rectangle elements. Every stored template is read
// through the schema below, so its limits hold for everything drawn from it.
import { z } from "zod";

export const LABEL_BIND_FIELDS = [
  "barcode",
  "partNumber",
  "partNumberCaption",
  "productLine1",
  "productLine2",
  "productLine3",
  "mrpMain",
  "mrpSub",
  "qtyLine",
  "packMonthLine",
  "packByLine",
  "supplierLine",
  "hsnLine",
  "companyLine",
] as const;

export type LabelBindField = (typeof LABEL_BIND_FIELDS)[number];
export type LabelBind = Record<LabelBindField, string>;

export const PRODUCT_LINE_FIELDS = ["productLine1", "productLine2", "productLine3"] as const;

export function isProductLineField(field: unknown): field is (typeof PRODUCT_LINE_FIELDS)[number] {
  return field === "productLine1" || field === "productLine2" || field === "productLine3";
}

const LABEL_TEMPLATE_TEXTS = {
  bindLabels: {
    barcode: "Scan barcode value",
    partNumber: "Part number",
    partNumberCaption: "Part number (under barcode)",
    productLine1: "Product line 1",
    productLine2: "Product line 2",
    productLine3: "Product line 3",
    mrpMain: "M.R.P line",
    mrpSub: "Inclusive taxes line",
    qtyLine: "Quantity line",
    packMonthLine: "Pack month line",
    packByLine: "Packed by line",
    supplierLine: "Supplier line",
    hsnLine: "HSN line",
    companyLine: "Company / org name (pool)",
  } satisfies Record<LabelBindField, string>,
  outOfBounds: (id: string, width: number, height: number) => `Element "${id}" extends outside the ${width}×${height} mm canvas.`,
  barcodeTooSmall: (id: string, minWidth: number, minHeight: number) =>
    `Barcode "${id}" is too small for reliable scanning (min ~${minWidth}×${minHeight} mm).`,
  missingHumanReadable: "Template requires human-readable serial/code text bound to barcode.",
} as const;

export const LABEL_BIND_LABELS: Readonly<Record<LabelBindField, string>> = LABEL_TEMPLATE_TEXTS.bindLabels;

export function emptyLabelBind(): LabelBind {
  return Object.fromEntries(LABEL_BIND_FIELDS.map((field) => [field, ""])) as LabelBind;
}

/** A stored bind as a full one: only the known fields, each as text ("" when missing or not text). */
export function labelBindOf(stored: Readonly<Record<string, unknown>>): LabelBind {
  const bind = emptyLabelBind();
  for (const field of LABEL_BIND_FIELDS) {
    const value = stored[field];
    bind[field] = typeof value === "string" ? value : "";
  }
  return bind;
}

// Colours reach CSS: only a hex colour or a plain colour name may pass, so a
// stored value can never carry a second declaration or a url().
const SAFE_COLOR = /^(#(?:[0-9a-f]{3}|[0-9a-f]{4}|[0-9a-f]{6}|[0-9a-f]{8})|[a-z]{3,20})$/i;

export function safeTemplateColor(value: unknown): string | undefined {
  return typeof value === "string" && SAFE_COLOR.test(value.trim()) ? value.trim() : undefined;
}

const idSchema = z.string().min(1).max(80);
const bindSchema = z.enum(LABEL_BIND_FIELDS);
// Anything else reads back as the default colour rather than dropping the template.
const colorSchema = z.string().trim().regex(SAFE_COLOR).optional().catch(undefined);

const elementBase = {
  id: idSchema,
  zIndex: z.number().int().optional(),
  x: z.number().finite(),
  y: z.number().finite(),
  w: z.number().positive().max(200),
  h: z.number().positive().max(200),
};

export const scanSafeSchema = z.object({
  minModuleWidth: z.number().positive().max(5).optional(),
  maxModuleWidth: z.number().positive().max(5).optional(),
  quietZoneMm: z.number().min(0).max(10).optional(),
  barHeightRatio: z.number().min(0.35).max(0.95).optional(),
  widthFillRatio: z.number().min(0.45).max(1).optional(),
});

export const textElementSchema = z.object({
  ...elementBase,
  type: z.literal("text"),
  bind: bindSchema.optional(),
  literal: z.string().max(500).optional(),
  prefix: z.string().max(80).optional(),
  fontMm: z.number().positive().max(30),
  fontWeight: z.number().int().min(100).max(900).optional(),
  color: colorSchema,
  align: z.enum(["left", "center", "right"]).default("left"),
  transform: z.enum(["none", "uppercase"]).default("none"),
  fit: z.enum(["fixed", "shrinkToWidth"]).default("fixed"),
  visibleWhen: bindSchema.optional(),
});

export const barcodeElementSchema = z.object({
  ...elementBase,
  type: z.literal("barcode"),
  bind: z.literal("barcode"),
  captionBind: z.enum(["partNumber", "barcode"]).optional(),
  scanSafe: scanSafeSchema.optional(),
});

export const rectElementSchema = z.object({
  ...elementBase,
  type: z.literal("rect"),
  fill: colorSchema,
  stroke: colorSchema,
  strokeWidthMm: z.number().min(0).max(5).optional(),
  radiusMm: z.number().min(0).max(10).optional(),
});

export const labelTemplateElementSchema = z.discriminatedUnion("type", [textElementSchema, barcodeElementSchema, rectElementSchema]);

export const LABEL_TEMPLATE_PURPOSES = ["bundle_full", "bundle_compact", "pool"] as const;
export type LabelTemplatePurpose = (typeof LABEL_TEMPLATE_PURPOSES)[number];

export const labelTemplateSchema = z.object({
  id: idSchema,
  name: z.string().min(1).max(120),
  purpose: z.enum(LABEL_TEMPLATE_PURPOSES).optional(),
  builtin: z.boolean().optional(),
  widthMm: z.number().positive().finite().max(300),
  heightMm: z.number().positive().finite().max(300),
  engine: z.enum(["absolute_v1", "tarnwick_grid_v1"]),
  elements: z.array(labelTemplateElementSchema).max(200),
  omittedElementIds: z.array(idSchema).max(200).optional(),
  requirements: z.object({ humanReadableBarcode: z.boolean().optional() }).optional(),
});

export type ScanSafeOptions = z.infer<typeof scanSafeSchema>;
export type LabelTextElement = z.infer<typeof textElementSchema>;
export type LabelBarcodeElement = z.infer<typeof barcodeElementSchema>;
export type LabelRectElement = z.infer<typeof rectElementSchema>;
export type LabelTemplateElement = z.infer<typeof labelTemplateElementSchema>;
export type LabelTemplate = z.infer<typeof labelTemplateSchema>;

export const SCAN_SAFE_PRESETS = {
  standard: { minModuleWidth: 1.55, maxModuleWidth: 3.4, barHeightRatio: 0.9, widthFillRatio: 0.96 },
  compact: { minModuleWidth: 1.05, maxModuleWidth: 2.8, barHeightRatio: 0.85, widthFillRatio: 0.98 },
} as const satisfies Record<string, ScanSafeOptions>;

export const BUILTIN_FULL_TEMPLATE_ID = "builtin-bundle-full-100x50";
export const BUILTIN_COMPACT_TEMPLATE_ID = "builtin-bundle-compact-48x14";
export const BUILTIN_POOL_TEMPLATE_ID = "builtin-pool-strip-48x14";
export const LEGACY_GRID_TEMPLATE_ID = "tarnwick-carton-100x50";

type TextSpec = Partial<LabelTextElement> & Pick<LabelTextElement, "id" | "x" | "y" | "w" | "h" | "fontMm">;

/** A built-in text: bound to the field of its own name and shown only when that field has text. */
function text(spec: TextSpec): LabelTextElement {
  const bind = spec.bind ?? (spec.id as LabelBindField);
  return {
    type: "text",
    zIndex: 1,
    bind,
    visibleWhen: bind,
    align: "left",
    transform: "none",
    fit: "fixed",
    ...spec,
  };
}

function productLine(id: LabelBindField, y: number, h: number, fontMm: number): LabelTextElement {
  return text({ id, x: 1.5, y, w: 46.5, h, fontMm, fontWeight: 800, transform: "uppercase", fit: "shrinkToWidth" });
}

const FULL_TEMPLATE: LabelTemplate = {
  id: BUILTIN_FULL_TEMPLATE_ID,
  name: "Bundle full carton 100×50",
  purpose: "bundle_full",
  builtin: true,
  widthMm: 100,
  heightMm: 50,
  engine: "absolute_v1",
  requirements: { humanReadableBarcode: true },
  elements: [
    { type: "rect", id: "columnDivider", x: 49.85, y: 0, w: 0.3, h: 36, fill: "#000000", zIndex: 0 },
    text({
      id: "partBarText",
      bind: "partNumber",
      prefix: "Part No: ",
      x: 1.5,
      y: 0.8,
      w: 47,
      h: 5.5,
      fontMm: 4.8,
      fontWeight: 800,
      color: "#000000",
      transform: "uppercase",
    }),
    productLine("productLine1", 7, 9, 7.2),
    productLine("productLine2", 16.5, 9, 7.2),
    productLine("productLine3", 26, 8, 6.5),
    {
      type: "barcode",
      id: "barcode",
      bind: "barcode",
      x: 51,
      y: 1,
      w: 48,
      h: 14,
      zIndex: 1,
      scanSafe: { ...SCAN_SAFE_PRESETS.standard, widthFillRatio: 0.98, barHeightRatio: 0.92 },
    },
    text({ id: "barcodeSerial", bind: "barcode", x: 51, y: 15.5, w: 48, h: 5.5, fontMm: 5.5, fontWeight: 800, align: "center" }),
    text({ id: "mrpMain", x: 51, y: 21.2, w: 48, h: 5, fontMm: 4.5, fontWeight: 800, align: "center" }),
    text({ id: "mrpSub", x: 51, y: 26, w: 48, h: 3.8, fontMm: 3.4, fontWeight: 500, align: "center" }),
    text({ id: "rightPackMonth", bind: "packMonthLine", x: 51, y: 30, w: 48, h: 5, fontMm: 4.2, fontWeight: 700, align: "center" }),
    { type: "rect", id: "footerBand", x: 0, y: 36, w: 100, h: 14, stroke: "#000000", strokeWidthMm: 0.3, zIndex: 0 },
    text({ id: "footerQty", bind: "qtyLine", x: 1, y: 38.5, w: 48, h: 10, fontMm: 5.8, fontWeight: 800, align: "center" }),
    text({ id: "footerPackBy", bind: "packByLine", x: 51, y: 38.5, w: 48, h: 10, fontMm: 4.5, fontWeight: 700, align: "center" }),
  ],
};

/** The barcode of a 48 mm strip label, its number printed under the bars. */
function stripBarcode(y: number, h: number): LabelBarcodeElement {
  return {
    type: "barcode",
    id: "barcode",
    bind: "barcode",
    x: 5,
    y,
    w: 34,
    h,
    zIndex: 1,
    captionBind: "barcode",
    scanSafe: { ...SCAN_SAFE_PRESETS.standard, widthFillRatio: 0.96 },
  };
}

/** What every 48×14 mm strip label shares: one line of text over the barcode. */
const STRIP_48X14 = {
  builtin: true,
  widthMm: 48,
  heightMm: 14,
  engine: "absolute_v1",
  requirements: { humanReadableBarcode: true },
} as const satisfies Partial<LabelTemplate>;

const COMPACT_TEMPLATE: LabelTemplate = {
  ...STRIP_48X14,
  id: BUILTIN_COMPACT_TEMPLATE_ID,
  name: "Bundle compact strip 48×14",
  purpose: "bundle_compact",
  elements: [
    text({ id: "qty", bind: "qtyLine", x: 1, y: 0.5, w: 46, h: 4, fontMm: 3.2, fontWeight: 800, align: "center" }),
    stripBarcode(4, 5.8),
  ],
};

const POOL_TEMPLATE: LabelTemplate = {
  ...STRIP_48X14,
  id: BUILTIN_POOL_TEMPLATE_ID,
  name: "Packing pool strip 48×14",
  purpose: "pool",
  elements: [
    text({ id: "company", bind: "companyLine", x: 1, y: 0.3, w: 46, h: 3, fontMm: 3.4, fontWeight: 700, align: "center" }),
    stripBarcode(3.8, 7.5),
  ],
};

/** The older grid carton layout: found by its id, never offered. */
const LEGACY_GRID_TEMPLATE: LabelTemplate = {
  id: LEGACY_GRID_TEMPLATE_ID,
  name: "Tarnwick carton 100×50",
  widthMm: 100,
  heightMm: 50,
  engine: "tarnwick_grid_v1",
  elements: [
    { type: "rect", id: "partBar", x: 0, y: 0, w: 50, h: 6, fill: "#000000", zIndex: 1 },
    text({
      id: "partBarText",
      bind: "partNumber",
      prefix: "Part No: ",
      x: 1.5,
      y: 0,
      w: 47,
      h: 6,
      fontMm: 3.35,
      fontWeight: 800,
      color: "#ffffff",
      transform: "uppercase",
    }),
    productLine("productLine1", 7, 8, 6.2),
    productLine("productLine2", 15, 8, 6.2),
    productLine("productLine3", 23, 8, 6.2),
    { type: "barcode", id: "barcode", bind: "barcode", x: 53, y: 2, w: 43, h: 10.2, zIndex: 1, captionBind: "partNumber" },
    text({ id: "mrpMain", x: 50, y: 22, w: 50, h: 6, fontMm: 3.25, fontWeight: 800, align: "center" }),
    text({ id: "mrpSub", x: 50, y: 28, w: 50, h: 4, fontMm: 2.05, fontWeight: 500, align: "center" }),
    { type: "rect", id: "footerBand", x: 0, y: 36, w: 100, h: 14, stroke: "#000000", strokeWidthMm: 0.3, zIndex: 1 },
  ],
};

/** A deep copy, so that no caller can change the built-ins for everyone. */
export function cloneTemplate(template: LabelTemplate): LabelTemplate {
  return structuredClone(template);
}

export const BUILTIN_LABEL_TEMPLATES: readonly LabelTemplate[] = Object.freeze([FULL_TEMPLATE, COMPACT_TEMPLATE, POOL_TEMPLATE].map(cloneTemplate));

/** A built-in, or the older grid layout, by id (a fresh copy); null for any other id. */
export function builtinTemplateById(id: string): LabelTemplate | null {
  if (id === LEGACY_GRID_TEMPLATE_ID) return cloneTemplate(LEGACY_GRID_TEMPLATE);
  const found = BUILTIN_LABEL_TEMPLATES.find((template) => template.id === id);
  return found ? cloneTemplate(found) : null;
}

export function builtinTemplateForPurpose(purpose: LabelTemplatePurpose | undefined): LabelTemplate {
  const id = purpose === "bundle_compact" ? BUILTIN_COMPACT_TEMPLATE_ID : purpose === "pool" ? BUILTIN_POOL_TEMPLATE_ID : BUILTIN_FULL_TEMPLATE_ID;
  return builtinTemplateById(id) as LabelTemplate;
}

export type LabelTemplateIssueCode = "OUT_OF_BOUNDS" | "BARCODE_TOO_SMALL" | "MISSING_HUMAN_READABLE";

export interface LabelTemplateIssue {
  code: LabelTemplateIssueCode;
  message: string;
  elementId: string | null;
}

const BOUNDS_TOLERANCE_MM = 0.01;

export function validateLabelTemplate(template: LabelTemplate): LabelTemplateIssue[] {
  const issues: LabelTemplateIssue[] = [];
  const small = template.heightMm <= 20;
  const [minWidth, minHeight] = small ? [20, 4] : [28, 6];
  for (const element of template.elements) {
    if (
      element.x < 0 ||
      element.y < 0 ||
      element.x + element.w > template.widthMm + BOUNDS_TOLERANCE_MM ||
      element.y + element.h > template.heightMm + BOUNDS_TOLERANCE_MM
    ) {
      issues.push({
        code: "OUT_OF_BOUNDS",
        message: LABEL_TEMPLATE_TEXTS.outOfBounds(element.id, template.widthMm, template.heightMm),
        elementId: element.id,
      });
    }
    if (element.type === "barcode" && (element.w < minWidth || element.h < minHeight)) {
      issues.push({
        code: "BARCODE_TOO_SMALL",
        message: LABEL_TEMPLATE_TEXTS.barcodeTooSmall(element.id, minWidth, minHeight),
        elementId: element.id,
      });
    }
  }
  if (template.requirements?.humanReadableBarcode) {
    const readable = template.elements.some(
      (element) => (element.type === "barcode" && element.captionBind === "barcode") || (element.type === "text" && element.bind === "barcode"),
    );
    if (!readable) issues.push({ code: "MISSING_HUMAN_READABLE", message: LABEL_TEMPLATE_TEXTS.missingHumanReadable, elementId: null });
  }
  return issues;
}

/**
 * The schema, then the checks that a stored template must pass; elements
 * outside the canvas are allowed (a design may bleed on purpose).
 */
export function parseLabelTemplate(value: unknown): LabelTemplate {
  const template = labelTemplateSchema.parse(value);
  const blocking = validateLabelTemplate(template).filter((issue) => issue.code !== "OUT_OF_BOUNDS");
  if (blocking.length > 0) {
    throw new z.ZodError([
      { code: "custom", message: blocking.map((issue) => issue.message).join(" "), path: ["elements"], input: value },
    ]);
  }
  return template;
}
