// The packaging label designer's model: purposes and slots, copies and blank
// labels, sizes, adding fields where they belong, dragging and stretching
// boxes, the sample products of the preview, the test print and the save.
// Every function answers a new value; nothing here changes what it is given.
import { z } from "zod";

import { buildLabelDocument, type LabelDocument, type LabelSize } from "@/lib/printing/label-document";
import {
  BUILTIN_LABEL_TEMPLATES,
  builtinTemplateForPurpose,
  cloneTemplate,
  LABEL_BIND_LABELS,
  parseLabelTemplate,
  SCAN_SAFE_PRESETS,
  type LabelBarcodeElement,
  type LabelBind,
  type LabelBindField,
  type LabelTemplate,
  type LabelTemplateElement,
  type LabelTextElement,
} from "@/lib/printing/label-template-model";
import type { LabelTemplateSettings, LabelTemplateSlots } from "@/lib/printing/label-template-settings";
import { paperStockById } from "@/lib/printing/paper-stocks";

import type { BarcodeIdentity } from "./wholesale-settings";

export const LABEL_DESIGNER_TEXTS = {
  title: "Packaging label designs",
  intro:
    "Bundle serial labels (100×50 or 48×14 strip). Pick the type in Step 1, customize, then Save this layout — Packaging page uses the saved slot for that type.",
  readOnly: "You can print with these designs on Packaging. Ask the owner to change layouts here.",
  loadFailed: "Could not load packaging label designs",
  step1: "What do you print?",
  encodingTitle: "Packaging barcode encoding",
  encodingSaved: "Packaging barcode encoding saved for your team.",
  encodingFailed: "Could not save packaging barcode setting.",
  encodingReadOnly: "Only owner or partner can change team-wide barcode encoding.",
  editBarcode: "Edit barcode on layout",
  editBarcodeHint: "Opens Step 3 with the barcode box selected — resize it or pick compact vs standard bars.",
  step2: "Pick a ready design",
  builtinSize: (w: number, h: number) => `${w} × ${h} mm · scan-safe barcode`,
  useOnPackaging: "Use on Packaging",
  inUseOnPackaging: "In use on Packaging",
  inUseFor: (slots: string) => `In use for ${slots}`,
  customizeCopy: "Customize copy",
  customSize: (w: number, h: number) => `Your custom design · ${w} × ${h} mm`,
  editDesign: "Edit this design",
  rename: "Rename",
  delete: "Delete",
  usingBuiltin: (name: string, purpose: string) => `Using “${name}” on Packaging for ${purpose}.`,
  editing: (name: string) => `Editing “${name}”.`,
  nowUsed: (name: string, purpose: string) => `“${name}” is now used for ${purpose}. Save to keep for your team.`,
  copyName: "Name for your custom design",
  defaultCopyName: "My packaging label",
  copyReady: "Your copy is ready — drag fields, then Save.",
  copyDefault: "Copy 100×50 / default layout",
  workingCopyReady: "Your copy is ready — click Save this layout (or Save for my business).",
  startBlank: "Or start blank at your size",
  createBlank: "Create blank label at this size",
  blankReady: (w: number, h: number) => `Blank ${w}×${h} mm label — add fields and Save.`,
  designName: "Design name",
  nameRequired: "Enter a name for this design.",
  renamed: (name: string) => `Renamed to “${name}”. Click Save for my business to keep it.`,
  deleteInUse: (name: string, slots: string) => `“${name}” is in use on Packaging (${slots}). Switch to another design first, then delete.`,
  deleteConfirm: (name: string) => `Delete “${name}”? This cannot be undone after you save.`,
  deleted: (name: string) => `Removed “${name}”. Click Save for my business to apply.`,
  sizeTitle: "Print area (one sticker, mm)",
  sizeHint:
    "This is the peel-off sticker size, not the full roll width. For a 100 × 25 mm roll cut into two stickers, use 50 × 25. Use 100 × 50 only when each feed is one full carton sticker.",
  width: "Width (mm)",
  height: "Height (mm)",
  applySize: "Apply size",
  currentSize: (w: number, h: number) =>
    `Current design: ${w} × ${h} mm. On a 100 × 25 mm 2-up roll, print places this design in each 50 × 25 mm sticker (scaled to fit if larger).`,
  stickerA: "A · 50×25",
  stickerB: "B · 50×25",
  step3: "Arrange your label",
  step3Hint: "Preview with sample products — same fields as Warehouse → Packaging when you print.",
  addTitle: "Add to label",
  addHint: "Tap a field, drag to move, pull edges or corners to stretch.",
  maxWords: "Max 3 custom words added",
  labelSize: (w: number, h: number) => `Label size: ${w} × ${h} mm`,
  selectedTitle: "Selected item",
  nothingSelected: "Tap a dashed box on the label, or add a field from the left.",
  packagingData: "Packaging data",
  fixedOnly: "— Fixed text only —",
  wording: "Wording",
  wordingPlaceholder: "e.g. HANDLE WITH CARE",
  maxThreeWords: "Max 3 words",
  wordCount: (n: number) => (n <= 3 ? `${n}/3 words · Fixed text on sticker.` : `${n} words entered. Max 3 words recommended for label clarity.`),
  prefix: "Prefix (optional)",
  prefixHint: "Prepends text before value (e.g. “Part No: ” or “Item: ”).",
  smaller: "Smaller",
  bigger: "Bigger",
  bold: "Bold",
  uppercase: "AA Uppercase",
  alignLeft: "Left",
  alignCenter: "Centre",
  alignRight: "Right",
  barcodeHint: "Drag handles to resize the box (min ~28×6 mm). Bars stay scan-safe inside the box.",
  barsThick: "Compact & thick bars",
  barsStandard: "Standard width",
  remove: "Remove from label",
  fineTune: "Fine-tune position (mm)",
  hideFineTune: "Hide fine-tune",
  customText: "Custom text",
  testPrint: "Test print",
  testPrinting: "Printing test…",
  testSent: "Test label sent to print. Compare it with the preview above.",
  testFailed: (message: string) => `Test print failed: ${message}`,
  saveLayout: "Save this layout",
  saveBusiness: "Save for my business",
  saving: "Saving…",
  noOrganization: "Select your business (organization) before saving.",
  cannotSave: "Could not save this layout. Try Customize copy, then Save again.",
  fixJson: "Fix advanced JSON before saving, or close Advanced.",
  invalidTemplate: "Invalid template data",
  saved: "Saved — warehouse team will see this on Packaging when they print.",
  engineSwitch: "Smart packaging labels (recommended)",
  engineHint: "Uses these designs when printing from Packaging. Turn off only if you need the old legacy layout.",
  bundleMode: "Default bundle size on Packaging",
  modeFull: "Full packaging label (100×50)",
  modeCompact: "Compact strip (48×14)",
  goPackaging: "Go to Packaging to print",
  advanced: "Advanced tools (experts only — JSON import)",
  advancedHint: "Normal users never need this. Import/export for developers or migration from another system.",
  checkJson: "Check JSON",
  jsonOk: "JSON is a valid label template.",
  importFile: "Import file",
  fileTooLarge: "This file is larger than 256 KB. Choose a smaller template file.",
  sampleLabel: "Sample label",
} as const;

// ---- fields, purposes, slots, sizes ----

export type DesignerFieldKind = "bound" | "barcode" | "serial" | "fixed";

export interface DesignerField {
  key: string;
  label: string;
  hint: string;
  kind: DesignerFieldKind;
  bind?: LabelBindField;
}

export const LABEL_TEMPLATE_FIELDS: readonly DesignerField[] = [
  { key: "productLine1", label: "Product line 1", hint: "First title line", kind: "bound", bind: "productLine1" },
  { key: "productLine2", label: "Product line 2", hint: "Second title line", kind: "bound", bind: "productLine2" },
  { key: "productLine3", label: "Product line 3", hint: "Third title line", kind: "bound", bind: "productLine3" },
  { key: "partNumber", label: "Part number", hint: "SKU / part no.", kind: "bound", bind: "partNumber" },
  { key: "qtyLine", label: "Quantity", hint: "QTY line", kind: "bound", bind: "qtyLine" },
  { key: "mrpMain", label: "M.R.P.", hint: "Price line", kind: "bound", bind: "mrpMain" },
  { key: "packMonthLine", label: "Pack month", hint: "MFG / pack month", kind: "bound", bind: "packMonthLine" },
  { key: "companyLine", label: "Company name", hint: "For pool labels", kind: "bound", bind: "companyLine" },
  { key: "barcode", label: "Barcode", hint: "Scannable code", kind: "barcode" },
  {
    key: "serialText",
    label: "Serial text",
    hint: "Extra line — barcode already shows the code under the bars. Remove this if it prints twice.",
    kind: "serial",
    bind: "barcode",
  },
  { key: "fixedText", label: "Your text", hint: "Fixed wording (max 3)", kind: "fixed" },
];

/** The bindings a selected text may take, in the picker's order. */
export const DESIGNER_BINDINGS: readonly LabelBindField[] = [
  "productLine1",
  "productLine2",
  "productLine3",
  "partNumber",
  "barcode",
  "mrpMain",
  "mrpSub",
  "qtyLine",
  "packMonthLine",
  "packByLine",
  "companyLine",
];

export type DesignerPurpose = "bundle_full" | "bundle_compact";
type SlotKey = Exclude<keyof LabelTemplateSlots, "bundleMode">;

export const DESIGNER_PURPOSES: readonly { purpose: DesignerPurpose; slot: SlotKey; title: string; hint: string; sizeHint: string }[] = [
  { purpose: "bundle_full", slot: "bundleFullTemplateId", title: "Bundle packaging label", hint: "Full sticker on bundled stock", sizeHint: "Usually 100 × 50 mm — any size OK" },
  { purpose: "bundle_compact", slot: "bundleCompactTemplateId", title: "Bundle strip label", hint: "Small strip with qty + barcode", sizeHint: "Usually 48 × 14 mm — any size OK" },
];

const SLOT_NAMES: Readonly<Record<SlotKey, string>> = {
  bundleFullTemplateId: "bundle packaging",
  bundleCompactTemplateId: "bundle strip",
  poolTemplateId: "pool / loose",
};

export function purposeInfo(purpose: DesignerPurpose) {
  return DESIGNER_PURPOSES.find((entry) => entry.purpose === purpose) ?? (DESIGNER_PURPOSES[0] as (typeof DESIGNER_PURPOSES)[number]);
}

export const SIZE_PRESETS: readonly { label: string; widthMm: number; heightMm: number }[] = [
  { label: "50 × 25 mm (one sticker on 100×25 roll)", widthMm: 50, heightMm: 25 },
  { label: "100 × 50 mm (single carton)", widthMm: 100, heightMm: 50 },
  { label: "48 × 14 mm strip", widthMm: 48, heightMm: 14 },
  { label: "80 × 50 mm", widthMm: 80, heightMm: 50 },
  { label: "100 × 100 mm", widthMm: 100, heightMm: 100 },
];

export const SCREEN_PX_PER_MM = 96 / 25.4;
const SNAP_MM = 0.5;
const MIN_SIZE_MM = 10;
const MAX_SIZE_MM = 300;
export const MAX_FIXED_TEXTS = 3;
export const MAX_WORDING = 60;
export const MAX_PREFIX = 80;
export const MAX_IMPORT_BYTES = 256 * 1024;

/** A label side in mm: 10..300; anything that is not a number gives 10. */
export function clampLabelSize(value: unknown): number {
  const number = typeof value === "string" ? Number(value.trim() === "" ? NaN : value) : typeof value === "number" ? value : NaN;
  if (!Number.isFinite(number)) return MIN_SIZE_MM;
  return Math.min(MAX_SIZE_MM, Math.max(MIN_SIZE_MM, number));
}

export function snapMm(value: number): number {
  return Math.round(value / SNAP_MM) * SNAP_MM;
}

function round2(value: number): number {
  return Math.round(value * 100) / 100;
}

/** The design at a new size, every element kept inside it. */
export function applyTemplateSize(template: LabelTemplate, width: unknown, height: unknown): LabelTemplate {
  const widthMm = clampLabelSize(width);
  const heightMm = clampLabelSize(height);
  return {
    ...template,
    widthMm,
    heightMm,
    elements: template.elements.map((element) => {
      const w = Math.max(1, Math.min(element.w, widthMm));
      const h = Math.max(1, Math.min(element.h, heightMm));
      return { ...element, w, h, x: Math.min(Math.max(0, element.x), widthMm - w), y: Math.min(Math.max(0, element.y), heightMm - h) };
    }),
  };
}

// ---- naming and slots ----

/** How a template's name reads on this page: "carton" is "packaging" here. */
export function designDisplayName(template: Pick<LabelTemplate, "name">): string {
  return template.name.replace(/carton/gi, "packaging");
}

export function slotsUsing(slots: LabelTemplateSlots, id: string): string[] {
  return (Object.keys(SLOT_NAMES) as SlotKey[]).filter((slot) => slots[slot] === id).map((slot) => SLOT_NAMES[slot]);
}

export function templatesForPurpose(settings: LabelTemplateSettings, purpose: DesignerPurpose): { builtins: LabelTemplate[]; own: LabelTemplate[] } {
  return {
    builtins: BUILTIN_LABEL_TEMPLATES.filter((template) => template.purpose === purpose).map(cloneTemplate),
    own: settings.items.filter((template) => !template.builtin && (template.purpose ?? "bundle_full") === purpose),
  };
}

function withItem(items: readonly LabelTemplate[], template: LabelTemplate): LabelTemplate[] {
  return items.some((item) => item.id === template.id) ? items.map((item) => (item.id === template.id ? template : item)) : [...items, template];
}

function inSlot(settings: LabelTemplateSettings, purpose: DesignerPurpose, id: string): LabelTemplateSettings {
  const slot = purposeInfo(purpose).slot;
  const slots = { ...settings.slots, [slot]: id };
  return { ...settings, slots, defaultTemplateId: slots.bundleFullTemplateId };
}

/** A deep copy as the organisation's own design, in the purpose's slot. */
export function copyTemplate(source: LabelTemplate, name: string, purpose: DesignerPurpose, now: number): LabelTemplate {
  return {
    ...cloneTemplate(source),
    id: `packaging-label-${now}`,
    name: name.trim() || LABEL_DESIGNER_TEXTS.defaultCopyName,
    purpose,
    builtin: false,
  };
}

export function blankTemplate(width: unknown, height: unknown, name: string, purpose: DesignerPurpose, now: number): LabelTemplate {
  const widthMm = clampLabelSize(width);
  const heightMm = clampLabelSize(height);
  const w = Math.min(38, widthMm - 4);
  const h = Math.min(8, round2(0.2 * heightMm));
  const barcode: LabelBarcodeElement = {
    type: "barcode",
    id: "barcode",
    bind: "barcode",
    captionBind: "barcode",
    x: round2((widthMm - w) / 2),
    y: round2(0.35 * heightMm),
    w,
    h,
    zIndex: 1,
    scanSafe: { minModuleWidth: 1.05, maxModuleWidth: 2.35 },
  };
  return {
    id: `packaging-label-${now}`,
    name: name.trim() || LABEL_DESIGNER_TEXTS.defaultCopyName,
    purpose,
    builtin: false,
    widthMm,
    heightMm,
    engine: "absolute_v1",
    requirements: { humanReadableBarcode: true },
    elements: [barcode],
    // A stored design is filled in from the built-in of its purpose where it
    // lacks an element it never removed: a blank label removed them all.
    omittedElementIds: builtinTemplateForPurpose(purpose)
      .elements.map((element) => element.id)
      .filter((id) => id !== barcode.id),
  };
}

// ---- the designer's state ----

export interface DesignerState {
  settings: LabelTemplateSettings;
  purpose: DesignerPurpose;
  /** The design being looked at and changed. */
  selectedId: string;
  /** Copies made on this page and not saved yet. */
  workingCopyIds: readonly string[];
  /** The settings as last loaded or saved: what dropping the working copies returns to. */
  saved: LabelTemplateSettings;
}

export interface DesignerStep {
  state: DesignerState;
  message?: string;
  tone?: "success" | "error";
}

export function initialDesignerState(settings: LabelTemplateSettings): DesignerState {
  return { settings, purpose: "bundle_full", selectedId: settings.slots.bundleFullTemplateId, workingCopyIds: [], saved: settings };
}

export function selectedTemplate(state: DesignerState): LabelTemplate {
  return (
    state.settings.items.find((item) => item.id === state.selectedId) ??
    BUILTIN_LABEL_TEMPLATES.find((item) => item.id === state.selectedId) ??
    builtinTemplateForPurpose(state.purpose)
  );
}

/** Another purpose: its slot's design is selected and the unsaved copies are dropped. */
export function choosePurpose(state: DesignerState, purpose: DesignerPurpose): DesignerState {
  const dropped = new Set(state.workingCopyIds);
  const items = state.settings.items.filter((item) => !dropped.has(item.id));
  const slots = { ...state.settings.slots };
  for (const slot of Object.keys(SLOT_NAMES) as SlotKey[]) {
    if (dropped.has(slots[slot])) slots[slot] = state.saved.slots[slot];
  }
  const settings = { ...state.settings, items, slots, defaultTemplateId: slots.bundleFullTemplateId };
  return { ...state, settings, purpose, selectedId: slots[purposeInfo(purpose).slot], workingCopyIds: [] };
}

function addCopy(state: DesignerState, copy: LabelTemplate): DesignerState {
  const settings = inSlot({ ...state.settings, items: withItem(state.settings.items, copy) }, state.purpose, copy.id);
  return { ...state, settings, selectedId: copy.id, workingCopyIds: [...state.workingCopyIds, copy.id] };
}

export function customizeCopy(state: DesignerState, source: LabelTemplate, name: string, now: number): DesignerStep {
  return { state: addCopy(state, copyTemplate(source, name, state.purpose, now)), message: LABEL_DESIGNER_TEXTS.copyReady, tone: "success" };
}

export function createBlank(state: DesignerState, width: unknown, height: unknown, name: string, now: number): DesignerStep {
  const blank = blankTemplate(width, height, name, state.purpose, now);
  return { state: addCopy(state, blank), message: LABEL_DESIGNER_TEXTS.blankReady(blank.widthMm, blank.heightMm), tone: "success" };
}

/** Puts a design in the purpose's slot (a built-in joins the items when missing). */
export function useOnPackaging(state: DesignerState, template: LabelTemplate): DesignerStep {
  const purposeTitle = purposeInfo(state.purpose).title.toLowerCase();
  const settings = inSlot({ ...state.settings, items: withItem(state.settings.items, template) }, state.purpose, template.id);
  const message = template.builtin
    ? LABEL_DESIGNER_TEXTS.usingBuiltin(designDisplayName(template), purposeTitle)
    : LABEL_DESIGNER_TEXTS.nowUsed(template.name, purposeTitle);
  return { state: { ...state, settings, selectedId: template.id }, message, tone: "success" };
}

export function editDesign(state: DesignerState, template: LabelTemplate): DesignerStep {
  return { state: { ...state, selectedId: template.id }, message: LABEL_DESIGNER_TEXTS.editing(template.name), tone: "success" };
}

export function renameDesign(state: DesignerState, id: string, name: string): DesignerStep {
  const trimmed = name.trim();
  if (trimmed === "") return { state, message: LABEL_DESIGNER_TEXTS.nameRequired, tone: "error" };
  const items = state.settings.items.map((item) => (item.id === id ? { ...item, name: trimmed.slice(0, 120) } : item));
  return { state: { ...state, settings: { ...state.settings, items } }, message: LABEL_DESIGNER_TEXTS.renamed(trimmed), tone: "success" };
}

/** Why a design may not be deleted (the slots that use it), or null. */
export function deleteRefusal(state: DesignerState, template: LabelTemplate): string | null {
  const slots = slotsUsing(state.settings.slots, template.id);
  return slots.length > 0 ? LABEL_DESIGNER_TEXTS.deleteInUse(template.name, slots.join(", ")) : null;
}

export function deleteDesign(state: DesignerState, template: LabelTemplate): DesignerStep {
  const refusal = deleteRefusal(state, template);
  if (refusal) return { state, message: refusal, tone: "error" };
  const items = state.settings.items.filter((item) => item.id !== template.id);
  const fallback = builtinTemplateForPurpose(state.purpose).id;
  return {
    state: {
      ...state,
      settings: { ...state.settings, items },
      selectedId: state.selectedId === template.id ? fallback : state.selectedId,
      workingCopyIds: state.workingCopyIds.filter((id) => id !== template.id),
    },
    message: LABEL_DESIGNER_TEXTS.deleted(template.name),
    tone: "success",
  };
}

/**
 * A change to the selected design. A built-in is never altered: the first
 * change makes a working copy in the slot, and later changes go to that copy.
 */
export function changeDesign(state: DesignerState, change: (template: LabelTemplate) => LabelTemplate, now: number): DesignerStep {
  const current = selectedTemplate(state);
  if (current.builtin) {
    const copy = change(copyTemplate(current, LABEL_DESIGNER_TEXTS.defaultCopyName, state.purpose, now));
    return { state: addCopy(state, copy), message: LABEL_DESIGNER_TEXTS.workingCopyReady, tone: "success" };
  }
  const changed = change(current);
  return { state: { ...state, settings: { ...state.settings, items: withItem(state.settings.items, changed) } } };
}

// ---- elements ----

function overlaps(a: { x: number; y: number; w: number; h: number }, b: { x: number; y: number; w: number; h: number }): boolean {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

/** Rows from y = 2 and columns from x = 2 in 3 mm steps: the first place where the box overlaps nothing, else (2, 2). */
export function firstFreeSpot(template: LabelTemplate, w: number, h: number): { x: number; y: number } {
  for (let y = 2; y + h <= template.heightMm; y += 3) {
    for (let x = 2; x + w <= template.widthMm; x += 3) {
      const box = { x, y, w, h };
      if (!template.elements.some((element) => overlaps(box, element))) return { x, y };
    }
  }
  return { x: 2, y: 2 };
}

function isLarge(template: LabelTemplate): boolean {
  return template.widthMm >= 95 && template.heightMm >= 48;
}

const LARGE_TEXT_SPOTS: Readonly<Partial<Record<string, { x: number; y: number }>>> = {
  partNumber: { x: 1.5, y: 0 },
  productLine1: { x: 1.5, y: 7 },
  productLine2: { x: 1.5, y: 15 },
  productLine3: { x: 1.5, y: 23 },
  qtyLine: { x: 1, y: 38 },
  packMonthLine: { x: 34, y: 38 },
  serialText: { x: 51, y: 10 },
  mrpMain: { x: 50, y: 14 },
};

function fitBox(template: LabelTemplate, w: number, h: number): { w: number; h: number } {
  return { w: Math.min(w, template.widthMm), h: Math.min(h, template.heightMm) };
}

function isFixedText(element: LabelTemplateElement): element is LabelTextElement {
  return element.type === "text" && element.bind === undefined;
}

export function fixedTextCount(template: LabelTemplate): number {
  return template.elements.filter(isFixedText).length;
}

export interface AddOutcome {
  template: LabelTemplate;
  selectedElementId: string;
  message?: string;
}

/** Adds a field (or selects the element that already shows it). */
export function addField(template: LabelTemplate, field: DesignerField, now: number): AddOutcome {
  if (field.kind === "barcode") {
    const existing = template.elements.find((element) => element.type === "barcode");
    if (existing) return { template, selectedElementId: existing.id };
    const large = isLarge(template);
    const size = fitBox(template, large ? 47 : 38, large ? 11 : 8);
    const at = large ? { x: 51, y: 1.5 } : firstFreeSpot(template, size.w, size.h);
    const barcode: LabelBarcodeElement = { type: "barcode", id: `barcode-${now}`, bind: "barcode", ...at, ...size, zIndex: 1, scanSafe: { ...SCAN_SAFE_PRESETS.standard } };
    return { template: { ...template, elements: [...template.elements, barcode] }, selectedElementId: barcode.id };
  }
  if (field.kind === "fixed") {
    const fixed = template.elements.filter(isFixedText);
    if (fixed.length >= MAX_FIXED_TEXTS) {
      return { template, selectedElementId: (fixed[fixed.length - 1] as LabelTextElement).id, message: LABEL_DESIGNER_TEXTS.maxWords };
    }
    const size = fitBox(template, 24, 4);
    const literal = fixed.length === 0 ? "Your text" : `Your text ${fixed.length + 1}`;
    const element: LabelTextElement = {
      type: "text",
      id: `text-${now}`,
      zIndex: 1,
      literal,
      ...firstFreeSpot(template, size.w, size.h),
      ...size,
      fontMm: 3.2,
      fontWeight: 800,
      align: "left",
      transform: "none",
      fit: "fixed",
    };
    return { template: { ...template, elements: [...template.elements, element] }, selectedElementId: element.id };
  }
  const bind = field.bind as LabelBindField;
  const existing = template.elements.find((element) => element.type === "text" && element.bind === bind);
  if (existing) return { template, selectedElementId: existing.id };
  const productLine = bind === "productLine1" || bind === "productLine2" || bind === "productLine3";
  const serial = field.kind === "serial";
  const size = fitBox(template, productLine ? 46.5 : serial ? 40 : 24, productLine ? 8 : 4);
  const spot = (isLarge(template) ? LARGE_TEXT_SPOTS[field.key] : undefined) ?? firstFreeSpot(template, size.w, size.h);
  const element: LabelTextElement = {
    type: "text",
    id: `text-${now}`,
    zIndex: 1,
    bind,
    visibleWhen: bind,
    ...spot,
    ...size,
    fontMm: productLine ? 6.2 : serial ? 2.8 : 3.2,
    fontWeight: serial ? 600 : 800,
    align: "left",
    transform: productLine ? "uppercase" : "none",
    fit: productLine ? "shrinkToWidth" : "fixed",
  };
  return { template: { ...template, elements: [...template.elements, element] }, selectedElementId: element.id };
}

export function updateElement(template: LabelTemplate, id: string, change: (element: LabelTemplateElement) => LabelTemplateElement): LabelTemplate {
  return { ...template, elements: template.elements.map((element) => (element.id === id ? change(element) : element)) };
}

/** Moves a box by the pointer's travel: snapped to 0.5 mm and never above or left of the label. */
export function dragBox<Box extends { x: number; y: number }>(box: Box, dxPx: number, dyPx: number, drawnWidthPx: number, labelWidthMm: number): Box {
  const pxPerMm = drawnWidthPx > 0 && labelWidthMm > 0 ? drawnWidthPx / labelWidthMm : SCREEN_PX_PER_MM;
  return { ...box, x: Math.max(0, snapMm(box.x + dxPx / pxPerMm)), y: Math.max(0, snapMm(box.y + dyPx / pxPerMm)) };
}

export const RESIZE_HANDLES = [
  { handle: "n", label: "Stretch top" },
  { handle: "s", label: "Stretch bottom" },
  { handle: "e", label: "Stretch right" },
  { handle: "w", label: "Stretch left" },
  { handle: "ne", label: "Stretch top right" },
  { handle: "nw", label: "Stretch top left" },
  { handle: "se", label: "Stretch bottom right" },
  { handle: "sw", label: "Stretch bottom left" },
] as const;
export type ResizeHandle = (typeof RESIZE_HANDLES)[number]["handle"];

export function minimumBox(element: Pick<LabelTemplateElement, "type">): { w: number; h: number } {
  return element.type === "barcode" ? { w: 28, h: 6 } : { w: 4, h: 2 };
}

/** Stretches a box by a handle's travel in mm: never below its minimum, never outside the label, every edge on the 0.5 mm grid. */
export function resizeBox<Box extends { type: LabelTemplateElement["type"]; x: number; y: number; w: number; h: number }>(
  box: Box,
  handle: ResizeHandle,
  dxMm: number,
  dyMm: number,
  label: { widthMm: number; heightMm: number },
): Box {
  const minimum = minimumBox(box);
  const minW = Math.min(minimum.w, label.widthMm);
  const minH = Math.min(minimum.h, label.heightMm);
  let left = box.x;
  let top = box.y;
  let right = box.x + box.w;
  let bottom = box.y + box.h;
  const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
  if (handle.includes("w")) left = clamp(snapMm(left + dxMm), 0, right - minW);
  if (handle.includes("e")) right = clamp(snapMm(right + dxMm), left + minW, label.widthMm);
  if (handle.includes("n")) top = clamp(snapMm(top + dyMm), 0, bottom - minH);
  if (handle.includes("s")) bottom = clamp(snapMm(bottom + dyMm), top + minH, label.heightMm);
  return { ...box, x: snapMm(left), y: snapMm(top), w: snapMm(right - left), h: snapMm(bottom - top) };
}

/** Takes an element off the label; the barcode gets its caption back when the last serial text goes. */
export function removeElement(template: LabelTemplate, id: string): LabelTemplate {
  const removed = template.elements.find((element) => element.id === id);
  if (!removed) return template;
  let elements = template.elements.filter((element) => element.id !== id);
  const wasSerial = removed.type === "text" && removed.bind === "barcode";
  const serialLeft = elements.some((element) => element.type === "text" && element.bind === "barcode");
  if (wasSerial && !serialLeft) {
    elements = elements.map((element) => (element.type === "barcode" && !element.captionBind ? { ...element, captionBind: "barcode" as const } : element));
  }
  const omitted = [...new Set([...(template.omittedElementIds ?? []), id])];
  return { ...template, elements, omittedElementIds: omitted };
}

/** A text's binding: none turns it into fixed text ("Custom text" when it had none). */
export function setTextBinding(element: LabelTextElement, bind: LabelBindField | null): LabelTextElement {
  if (bind === null) {
    const { bind: _bind, visibleWhen: _visible, ...rest } = element;
    return { ...rest, literal: element.literal ?? LABEL_DESIGNER_TEXTS.customText };
  }
  const { literal: _literal, ...rest } = element;
  const productLine = bind === "productLine1" || bind === "productLine2" || bind === "productLine3";
  return {
    ...rest,
    bind,
    visibleWhen: bind,
    ...(productLine ? { transform: "uppercase" as const, fit: "shrinkToWidth" as const } : {}),
  };
}

export function setWording(element: LabelTextElement, wording: string): LabelTextElement {
  return { ...element, literal: wording.slice(0, MAX_WORDING) };
}

export function setPrefix(element: LabelTextElement, prefix: string): LabelTextElement {
  const { prefix: _prefix, ...rest } = element;
  const kept = prefix.slice(0, MAX_PREFIX);
  return kept === "" ? rest : { ...rest, prefix: kept };
}

export function stepFont(element: LabelTextElement, direction: 1 | -1): LabelTextElement {
  return { ...element, fontMm: round2(Math.min(8, Math.max(2, element.fontMm + direction * 0.3))) };
}

export function wordCount(text: string): number {
  return text.trim() === "" ? 0 : text.trim().split(/\s+/).length;
}

/** The selected item's name on the panel. */
export function elementDisplayName(element: LabelTemplateElement): string {
  if (element.type === "barcode") return "Barcode";
  if (element.type === "rect") {
    if (element.id === "footerBand") return "Footer outline";
    const fill = element.fill?.toLowerCase();
    return fill === "#000" || fill === "#000000" || fill === "black" ? "Solid shape (avoid large black fills for print)" : "Background shape";
  }
  if (element.bind === undefined) {
    const literal = element.literal ?? "";
    return `Custom word: “${literal.slice(0, 18)}${literal.length > 18 ? "…" : ""}”`;
  }
  return LABEL_BIND_LABELS[element.bind] ?? "Text";
}

// ---- samples ----

export interface SampleProduct {
  key: string;
  chip: string;
  partNumber: string;
  qty: number;
  bind: Omit<LabelBind, "barcode">;
}

function sampleBind(fields: Partial<Omit<LabelBind, "barcode">>): Omit<LabelBind, "barcode"> {
  return {
    partNumber: "",
    partNumberCaption: "",
    productLine1: "",
    productLine2: "",
    productLine3: "",
    mrpMain: "",
    mrpSub: "",
    qtyLine: "",
    packMonthLine: "",
    packByLine: "",
    supplierLine: "",
    hsnLine: "",
    companyLine: "Test Traders",
    ...fields,
  };
}

export const SAMPLE_PRODUCTS: readonly SampleProduct[] = [
  {
    key: "carton",
    chip: "10-pc carton",
    partNumber: "KLT-01A",
    qty: 10,
    bind: sampleBind({
      partNumber: "KLT-01A",
      partNumberCaption: "KLT-01A",
      productLine1: "Brake Pad Set",
      productLine2: "Front Disc",
      productLine3: "Heavy Duty",
      mrpMain: "M.R.P. ₹199.00",
      mrpSub: "(Incl. of all taxes)",
      qtyLine: "QTY: 10 PCS",
      packMonthLine: "PKD: 11/2026",
      packByLine: "PKG.BY: P07",
    }),
  },
  {
    key: "long",
    chip: "Long name",
    partNumber: "SPK-2207",
    qty: 6,
    bind: sampleBind({
      partNumber: "SPK-2207",
      partNumberCaption: "SPK-2207",
      productLine1: "Iridium Spark Plug Long Reach",
      productLine2: "Colour: Silver",
      mrpMain: "M.R.P. ₹1,140.00",
      mrpSub: "(Incl. of all taxes)",
      qtyLine: "QTY: 6 PCS",
      packMonthLine: "PKD: 11/2026",
      hsnLine: "HSN: 8511",
    }),
  },
  {
    key: "single",
    chip: "Single piece",
    partNumber: "GBX-9",
    qty: 1,
    bind: sampleBind({
      partNumber: "GBX-9",
      partNumberCaption: "GBX-9",
      productLine1: "Gearbox Assembly",
      mrpMain: "M.R.P. ₹48,500.00",
      mrpSub: "(Incl. of all taxes)",
      qtyLine: "QTY: 1 PC",
      packMonthLine: "PKD: 11/2026",
    }),
  },
];

/** "<code>-010-000042": the part number alone, or its pack code "<part>-<qty>", by the team's encoding. */
export function previewBarcode(sample: SampleProduct, identity: BarcodeIdentity): string {
  const part = sample.partNumber.trim().toUpperCase().replace(/\s+/g, "");
  const code = identity === "part_number_only" ? part : `${part}-${sample.qty}`;
  return `${code}-010-000042`;
}

export function sampleFullBind(sample: SampleProduct, identity: BarcodeIdentity): LabelBind {
  return { ...sample.bind, barcode: previewBarcode(sample, identity) };
}

// ---- test print ----

export interface TestPrintPlan {
  paperStockId: "strip_48x14_2up" | "roll_100x25_2up" | "die_100x50_1up";
  size: LabelSize;
  side: "left" | undefined;
}

export function testPrintPlan(template: Pick<LabelTemplate, "widthMm" | "heightMm">): TestPrintPlan {
  const paperStockId =
    template.heightMm <= 20 ? "strip_48x14_2up" : template.widthMm <= 55 && template.heightMm <= 30 ? "roll_100x25_2up" : "die_100x50_1up";
  // On a two-across stock one sample fills the left sticker only.
  const side = paperStockById(paperStockId).columns === 2 ? "left" : undefined;
  return { paperStockId, size: paperStockId === "strip_48x14_2up" ? "small" : "full", side };
}

/** One copy of the design with the sample's text, as the printing engine takes a label. */
export function testPrintDocument(template: LabelTemplate, sample: SampleProduct, identity: BarcodeIdentity): LabelDocument {
  const plan = testPrintPlan(template);
  const bind = sampleFullBind(sample, identity);
  const base = buildLabelDocument({
    data: { name: LABEL_DESIGNER_TEXTS.sampleLabel, barcode: bind.barcode, sku: sample.partNumber, branding: { shopName: null, brandName: null, logoUrl: null } },
    size: plan.size,
    copies: 1,
  });
  return {
    ...base,
    template: "wholesale_barcode_template",
    labelTemplate: cloneTemplate(template),
    labelBind: { ...bind },
    useBarcodeTemplateEngine: true,
    wholesaleTarnwick: {
      partNumber: sample.partNumber,
      leftLines: [bind.productLine1, bind.productLine2, bind.productLine3].filter((line) => line !== ""),
      mrpMain: bind.mrpMain || null,
      mrpSub: bind.mrpSub || null,
      qtyLine: bind.qtyLine,
      packMonthLine: bind.packMonthLine,
      packByLine: bind.packByLine || null,
      supplierLine: null,
      hsnLine: bind.hsnLine || null,
      companyLine: bind.companyLine || null,
    },
  };
}

// ---- advanced JSON and saving ----

function issuesText(error: unknown): string {
  if (error instanceof z.ZodError) {
    const text = error.issues.map((issue) => issue.message).join(" · ");
    return text !== "" ? text : LABEL_DESIGNER_TEXTS.invalidTemplate;
  }
  return error instanceof Error && error.message !== "" ? error.message : LABEL_DESIGNER_TEXTS.invalidTemplate;
}

/** A template from JSON text: parsed as data and checked by the template schema, never run. */
export function templateFromJson(text: string): { ok: true; template: LabelTemplate } | { ok: false; message: string } {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message : LABEL_DESIGNER_TEXTS.invalidTemplate };
  }
  try {
    return { ok: true, template: parseLabelTemplate(value) };
  } catch (error) {
    return { ok: false, message: issuesText(error) };
  }
}

export function importFileRefusal(sizeBytes: number): string | null {
  return sizeBytes > MAX_IMPORT_BYTES ? LABEL_DESIGNER_TEXTS.fileTooLarge : null;
}

export interface LabelTemplatesPatch {
  useLabelTemplateEngine: boolean;
  defaultTemplateId: string;
  slots: LabelTemplateSlots;
  items: LabelTemplate[];
}

export type SavePlan = { ok: true; body: LabelTemplatesPatch; state: DesignerState } | { ok: false; message: string; state: DesignerState };

/** The checks before saving, in their order, and the body to send. */
export function planSave(
  input: DesignerState,
  options: { organizationId: string | null; advancedText: string | null; now: number },
): SavePlan {
  if (!options.organizationId) return { ok: false, message: LABEL_DESIGNER_TEXTS.noOrganization, state: input };
  let state = input;
  if (selectedTemplate(state).builtin) state = changeDesign(state, (template) => template, options.now).state;
  const design = selectedTemplate(state);
  if (design.builtin) return { ok: false, message: LABEL_DESIGNER_TEXTS.cannotSave, state };
  let items = withItem(state.settings.items, design);
  if (options.advancedText !== null && options.advancedText.trim() !== "") {
    const parsed = templateFromJson(options.advancedText);
    if (!parsed.ok) return { ok: false, message: LABEL_DESIGNER_TEXTS.fixJson, state };
    items = withItem(items, parsed.template);
  }
  const own = items.filter((item) => !item.builtin);
  for (const item of own) {
    try {
      parseLabelTemplate(item);
    } catch (error) {
      return { ok: false, message: issuesText(error), state };
    }
  }
  const settings = { ...state.settings, items };
  const body: LabelTemplatesPatch = {
    useLabelTemplateEngine: settings.useLabelTemplateEngine,
    defaultTemplateId: settings.slots.bundleFullTemplateId,
    slots: settings.slots,
    items: own,
  };
  return { ok: true, body, state: { ...state, settings } };
}

/** After a save: the answer becomes current, the purpose's slot is selected, working copies are dropped. */
export function afterSave(state: DesignerState, stored: LabelTemplateSettings): DesignerState {
  return { ...state, settings: stored, saved: stored, selectedId: stored.slots[purposeInfo(state.purpose).slot], workingCopyIds: [] };
}
