// The label designer's model: sizes, placements, boxes, the built-in rule,
// the test print's stock and bytes, and the save's checks in their order.
import { describe, expect, it } from "vitest";

import { tsplLabelBatchString, zplLabelBatchString } from "@/lib/printing/label-encoders";
import { renderTemplateHtml } from "@/lib/printing/label-template-html";
import {
  BUILTIN_COMPACT_TEMPLATE_ID,
  BUILTIN_FULL_TEMPLATE_ID,
  builtinTemplateById,
  type LabelTemplate,
  type LabelTextElement,
} from "@/lib/printing/label-template-model";
import { DEFAULT_LABEL_TEMPLATE_SETTINGS } from "@/lib/printing/label-template-settings";

import {
  addField,
  applyTemplateSize,
  blankTemplate,
  changeDesign,
  choosePurpose,
  clampLabelSize,
  deleteDesign,
  dragBox,
  firstFreeSpot,
  importFileRefusal,
  initialDesignerState,
  LABEL_TEMPLATE_FIELDS,
  planSave,
  previewBarcode,
  removeElement,
  resizeBox,
  SAMPLE_PRODUCTS,
  selectedTemplate,
  testPrintDocument,
  testPrintPlan,
  updateElement,
  useOnPackaging,
  type DesignerField,
} from "./label-designer";

const NOW = 1_765_000_000_000;
const field = (key: string): DesignerField => LABEL_TEMPLATE_FIELDS.find((entry) => entry.key === key) as DesignerField;
const full = () => builtinTemplateById(BUILTIN_FULL_TEMPLATE_ID) as LabelTemplate;
const empty = (widthMm: number, heightMm: number): LabelTemplate => ({ ...blankTemplate(widthMm, heightMm, "T", "bundle_full", NOW), elements: [] });
const sample = SAMPLE_PRODUCTS[0]!;

describe("sizes", () => {
  it.each([
    [500, 300],
    [5, 10],
    ["abc", 10],
    ["", 10],
    ["62.5", 62.5],
    [Number.NaN, 10],
  ])("%j clamps to %d", (value, mm) => {
    expect(clampLabelSize(value)).toBe(mm);
  });

  it("keeps every element inside a smaller label", () => {
    const resized = applyTemplateSize(full(), 500, 5);
    expect([resized.widthMm, resized.heightMm]).toEqual([300, 10]);
    for (const element of resized.elements) {
      expect(element.x).toBeGreaterThanOrEqual(0);
      expect(element.y).toBeGreaterThanOrEqual(0);
      expect(element.x + element.w).toBeLessThanOrEqual(300);
      expect(element.y + element.h).toBeLessThanOrEqual(10);
    }
    const narrow = applyTemplateSize(full(), 40, 50);
    const band = narrow.elements.find((element) => element.id === "footerBand");
    expect(band).toMatchObject({ x: 0, w: 40 });
  });
});

describe("boxes", () => {
  const label = { widthMm: 100, heightMm: 50 };

  it.each([
    ["a drag snaps to half millimetres", { x: 10, y: 10 }, 37.8, 0, 378, 100, { x: 20, y: 10 }],
    ["a drag never goes above or left of the label", { x: 2, y: 2 }, -500, -500, 378, 100, { x: 0, y: 0 }],
    ["without a drawn width it reads 96 px per inch", { x: 0, y: 0 }, 96, 9.6, 0, 100, { x: 25.5, y: 2.5 }],
  ])("%s", (_name, box, dx, dy, drawn, labelWidth, moved) => {
    expect(dragBox(box, dx, dy, drawn, labelWidth)).toEqual(moved);
  });

  it.each([
    ["a barcode stops at 28 × 6", { type: "barcode" as const, x: 10, y: 10, w: 40, h: 12 }, "se" as const, -30, -30, { x: 10, y: 10, w: 28, h: 6 }],
    ["text stops at 4 × 2 from the top left", { type: "text" as const, x: 10, y: 10, w: 20, h: 8 }, "nw" as const, 40, 40, { x: 26, y: 16, w: 4, h: 2 }],
    ["a box stays inside the label", { type: "text" as const, x: 80, y: 40, w: 10, h: 5 }, "se" as const, 50, 50, { x: 80, y: 40, w: 20, h: 10 }],
    ["the left edge stops at 0", { type: "rect" as const, x: 3, y: 3, w: 10, h: 5 }, "w" as const, -10, 0, { x: 0, y: 3, w: 13, h: 5 }],
    ["edges snap", { type: "text" as const, x: 10, y: 10, w: 10, h: 5 }, "e" as const, 1.26, 0, { x: 10, y: 10, w: 11.5, h: 5 }],
  ])("%s", (_name, box, handle, dx, dy, result) => {
    expect(resizeBox(box, handle, dx, dy, label)).toMatchObject(result);
  });
});

describe("adding fields", () => {
  it.each([
    ["partNumber", { x: 1.5, y: 0, w: 24, h: 4, fontMm: 3.2 }],
    ["productLine2", { x: 1.5, y: 15, w: 46.5, h: 8, fontMm: 6.2, transform: "uppercase", fit: "shrinkToWidth" }],
    ["qtyLine", { x: 1, y: 38 }],
    ["packMonthLine", { x: 34, y: 38 }],
    ["serialText", { x: 51, y: 10, w: 40, h: 4, fontMm: 2.8, fontWeight: 600, bind: "barcode" }],
    ["mrpMain", { x: 50, y: 14 }],
    ["companyLine", { x: 2, y: 2 }],
  ])("%s on a 100 × 50 label", (key, expected) => {
    const added = addField(empty(100, 50), field(key), NOW);
    expect(added.template.elements.find((element) => element.id === added.selectedElementId)).toMatchObject(expected);
  });

  it("puts the barcode at its large spot, or at the first free spot of a small label", () => {
    const large = addField(empty(100, 50), field("barcode"), NOW);
    expect(large.template.elements[0]).toMatchObject({ x: 51, y: 1.5, w: 47, h: 11, scanSafe: { minModuleWidth: 1.55, maxModuleWidth: 3.4 } });
    const small = addField({ ...empty(50, 25), elements: [{ type: "rect", id: "r", x: 0, y: 0, w: 10, h: 10 }] }, field("barcode"), NOW);
    expect(small.template.elements[1]).toMatchObject({ x: 11, y: 2, w: 38, h: 8 });
  });

  it("selects what already shows a field instead of adding it twice", () => {
    const template = full();
    expect(addField(template, field("productLine1"), NOW)).toEqual({ template, selectedElementId: "productLine1" });
    expect(addField(template, field("barcode"), NOW).selectedElementId).toBe("barcode");
  });

  it.each([
    ["an empty label", [], { x: 2, y: 2 }],
    ["a box at the top left", [{ x: 0, y: 0, w: 6, h: 6 }], { x: 8, y: 2 }],
    ["a full row", [{ x: 0, y: 0, w: 50, h: 4 }], { x: 2, y: 5 }],
    ["no room at all", [{ x: 0, y: 0, w: 50, h: 25 }], { x: 2, y: 2 }],
  ])("first free spot on %s", (_name, boxes, spot) => {
    const template = { ...empty(50, 25), elements: boxes.map((box, index) => ({ type: "rect" as const, id: `r${index}`, ...box })) };
    expect(firstFreeSpot(template, 10, 4)).toEqual(spot);
  });

  it("caps fixed wording at three and selects the last one", () => {
    let template = empty(100, 50);
    const ids: string[] = [];
    for (let n = 0; n < 3; n += 1) {
      const added = addField(template, field("fixedText"), NOW + n);
      template = added.template;
      ids.push(added.selectedElementId);
    }
    expect(template.elements.map((element) => (element as LabelTextElement).literal)).toEqual(["Your text", "Your text 2", "Your text 3"]);
    const fourth = addField(template, field("fixedText"), NOW + 9);
    expect(fourth).toEqual({ template, selectedElementId: ids[2], message: "Max 3 custom words added" });
  });

  it("gives the barcode its caption back when the last serial text goes", () => {
    const template = full();
    const removed = removeElement(template, "barcodeSerial");
    expect(removed.elements.find((element) => element.id === "barcode")).toMatchObject({ captionBind: "barcode" });
    expect(removed.omittedElementIds).toEqual(["barcodeSerial"]);
  });
});

describe("designs", () => {
  it("never alters a built-in: the first change makes a working copy, later changes go to it", () => {
    const start = initialDesignerState(structuredClone(DEFAULT_LABEL_TEMPLATE_SETTINGS) as typeof DEFAULT_LABEL_TEMPLATE_SETTINGS);
    const move = (template: LabelTemplate) => updateElement(template, "barcode", (element) => ({ ...element, x: 52 }));
    const first = changeDesign(start, move, NOW);
    expect(first.message).toBe("Your copy is ready — click Save this layout (or Save for my business).");
    const copyId = `packaging-label-${NOW}`;
    expect(first.state.selectedId).toBe(copyId);
    expect(first.state.settings.slots.bundleFullTemplateId).toBe(copyId);
    expect(builtinTemplateById(BUILTIN_FULL_TEMPLATE_ID)?.elements.find((element) => element.id === "barcode")?.x).toBe(51);
    const second = changeDesign(first.state, (template) => updateElement(template, "barcode", (element) => ({ ...element, y: 2 })), NOW + 1);
    expect(second.message).toBeUndefined();
    expect(selectedTemplate(second.state).elements.find((element) => element.id === "barcode")).toMatchObject({ x: 52, y: 2 });
    expect(second.state.settings.items.filter((item) => !item.builtin)).toHaveLength(1);
    // Another purpose drops the unsaved copy and puts the slot back.
    const other = choosePurpose(second.state, "bundle_compact");
    expect(other.settings.items.some((item) => item.id === copyId)).toBe(false);
    expect(other.settings.slots.bundleFullTemplateId).toBe(BUILTIN_FULL_TEMPLATE_ID);
    expect(other.selectedId).toBe(BUILTIN_COMPACT_TEMPLATE_ID);
  });

  it("refuses to delete a design in a slot until the slot is switched", () => {
    let state = changeDesign(initialDesignerState(structuredClone(DEFAULT_LABEL_TEMPLATE_SETTINGS) as typeof DEFAULT_LABEL_TEMPLATE_SETTINGS), (t) => t, NOW).state;
    const design = selectedTemplate(state);
    const refused = deleteDesign(state, design);
    expect(refused).toMatchObject({ tone: "error", message: `“My packaging label” is in use on Packaging (bundle packaging). Switch to another design first, then delete.` });
    state = useOnPackaging(state, builtinTemplateById(BUILTIN_FULL_TEMPLATE_ID) as LabelTemplate).state;
    const removed = deleteDesign(state, design);
    expect(removed.tone).toBe("success");
    expect(removed.state.settings.items.some((item) => item.id === design.id)).toBe(false);
  });
});

describe("saving", () => {
  const base = () => initialDesignerState(structuredClone(DEFAULT_LABEL_TEMPLATE_SETTINGS) as typeof DEFAULT_LABEL_TEMPLATE_SETTINGS);

  it("checks in order: organisation, advanced JSON, then every design", () => {
    expect(planSave(base(), { organizationId: null, advancedText: "{", now: NOW })).toMatchObject({
      ok: false,
      message: "Select your business (organization) before saving.",
    });
    expect(planSave(base(), { organizationId: "org", advancedText: "{", now: NOW })).toMatchObject({
      ok: false,
      message: "Fix advanced JSON before saving, or close Advanced.",
    });
    const tiny = changeDesign(base(), (template) => updateElement(template, "barcode", (element) => ({ ...element, w: 10 })), NOW).state;
    expect(planSave(tiny, { organizationId: "org", advancedText: null, now: NOW })).toMatchObject({
      ok: false,
      message: `Barcode "barcode" is too small for reliable scanning (min ~28×6 mm).`,
    });
  });

  it("saves a selected built-in as its copy in the slot, and sends only the organisation's own designs", () => {
    const plan = planSave(base(), { organizationId: "org", advancedText: "", now: NOW });
    expect(plan.ok).toBe(true);
    if (!plan.ok) return;
    expect(plan.body.items.map((item) => item.id)).toEqual([`packaging-label-${NOW}`]);
    expect(plan.body.defaultTemplateId).toBe(`packaging-label-${NOW}`);
    expect(plan.body.slots.bundleFullTemplateId).toBe(`packaging-label-${NOW}`);
  });

  it("refuses an import over 256 KB", () => {
    expect(importFileRefusal(256 * 1024)).toBeNull();
    expect(importFileRefusal(256 * 1024 + 1)).toBe("This file is larger than 256 KB. Choose a smaller template file.");
  });
});

describe("test print", () => {
  it.each([
    [48, 14, "strip_48x14_2up", "small", "left"],
    [50, 20, "strip_48x14_2up", "small", "left"],
    [50, 25, "roll_100x25_2up", "full", "left"],
    [55, 30, "roll_100x25_2up", "full", "left"],
    [56, 30, "die_100x50_1up", "full", undefined],
    [100, 50, "die_100x50_1up", "full", undefined],
  ])("%d × %d mm prints on %s", (widthMm, heightMm, paperStockId, size, side) => {
    expect(testPrintPlan({ widthMm, heightMm })).toEqual({ paperStockId, size, side });
  });

  it("builds the preview code from the team's encoding", () => {
    expect(previewBarcode(sample, "part_pack")).toBe("KLT-01A-10-010-000042");
    expect(previewBarcode(sample, "part_number_only")).toBe("KLT-01A-010-000042");
  });

  const hostile = "^XZ^XA~JR\"<b>x</b>";
  const design = (): LabelTemplate => {
    const withText = addField(blankTemplate(50, 25, "Mine", "bundle_full", NOW), field("fixedText"), NOW);
    return updateElement(withText.template, withText.selectedElementId, (element) => ({ ...element, literal: hostile, prefix: "^FS" }));
  };

  it("prints wording that holds printer commands as text: one ZPL label", () => {
    const document = testPrintDocument(design(), sample, "part_pack");
    const plan = testPrintPlan(design());
    const zpl = zplLabelBatchString([document], { paperStockId: plan.paperStockId, side: plan.side });
    expect(zpl.match(/\^XA/g)).toHaveLength(1);
    expect(zpl.match(/\^XZ/g)).toHaveLength(1);
    expect(zpl).not.toContain("~JR");
    // Only the design's own elements: the barcode, its caption and the wording.
    expect(zpl.match(/\^FO/g)).toHaveLength(3);
    expect(zpl).toContain("_5EXZ_5EXA_7EJR");
  });

  it("prints wording that holds printer commands as text: one TSPL label", () => {
    const document = testPrintDocument(design(), sample, "part_pack");
    const tspl = tsplLabelBatchString([document], { paperStockId: "roll_100x25_2up", side: "left" });
    expect(tspl.match(/^PRINT /gm)).toHaveLength(1);
    const textLines = tspl.split("\r\n").filter((line) => line.startsWith("TEXT"));
    // The quote inside the wording is escaped, so the line keeps its own four quotes and no more.
    expect(textLines).toEqual([expect.stringContaining("KLT-01A-10-010-000042"), expect.stringMatching(/^TEXT \d+,\d+,"\d",0,\d+,\d+,"\^FS\^XZ\^XA~JR\\\["\]<b>x<\/b>"$/)]);
  });

  it("shows the wording in the preview as text, never as markup", () => {
    const html = renderTemplateHtml(design(), { barcode: "X" }, null);
    expect(html).not.toContain("<b>");
    expect(html).toContain("&lt;b&gt;");
  });
});
