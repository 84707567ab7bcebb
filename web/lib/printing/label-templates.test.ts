import { describe, expect, it } from "vitest";

import {
  BUILTIN_COMPACT_TEMPLATE_ID,
  BUILTIN_FULL_TEMPLATE_ID,
  BUILTIN_LABEL_TEMPLATES,
  BUILTIN_POOL_TEMPLATE_ID,
  builtinTemplateById,
  LEGACY_GRID_TEMPLATE_ID,
  type LabelTemplate,
  type LabelTemplateElement,
  labelTemplateSchema,
  parseLabelTemplate,
  validateLabelTemplate,
} from "./label-template-model";
import {
  DEFAULT_LABEL_TEMPLATE_SETTINGS,
  migrateLabelTemplate,
  resolveLabelTemplate,
  resolveLabelTemplateSettings,
  templateById,
  templateForBundleMode,
} from "./label-template-settings";

const full = builtinTemplateById(BUILTIN_FULL_TEMPLATE_ID) as LabelTemplate;

function template(overrides: Partial<LabelTemplate>): LabelTemplate {
  return { id: "mine", name: "Mine", widthMm: 100, heightMm: 50, engine: "absolute_v1", elements: [], ...overrides };
}

function barcode(id: string, x: number, y: number, w: number, h: number, extra: Partial<LabelTemplateElement> = {}): LabelTemplateElement {
  return { type: "barcode", id, bind: "barcode", x, y, w, h, ...extra } as LabelTemplateElement;
}

function text(id: string, extra: Record<string, unknown> = {}): LabelTemplateElement {
  return labelTemplateSchema.shape.elements.element.parse({ type: "text", id, x: 1, y: 1, w: 20, h: 4, fontMm: 3, ...extra });
}

function orgWith(labelTemplates: unknown) {
  return { wholesale: { labelTemplates } };
}

describe("template validation", () => {
  it.each([
    [
      "a 19 mm barcode on a 14 mm strip",
      template({ widthMm: 48, heightMm: 14, elements: [barcode("bc", 1, 1, 19, 5)] }),
      [["BARCODE_TOO_SMALL", 'Barcode "bc" is too small for reliable scanning (min ~20×4 mm).', "bc"]],
    ],
    [
      "a short barcode on a carton",
      template({ elements: [barcode("bc", 1, 1, 30, 5.9)] }),
      [["BARCODE_TOO_SMALL", 'Barcode "bc" is too small for reliable scanning (min ~28×6 mm).', "bc"]],
    ],
    [
      "an element past the right edge (beyond the 0.01 mm tolerance)",
      template({ elements: [text("t", { x: 90, w: 10.02 })] }),
      [["OUT_OF_BOUNDS", 'Element "t" extends outside the 100×50 mm canvas.', "t"]],
    ],
    ["an element touching the edge within tolerance", template({ elements: [text("t", { x: 90, w: 10.01 })] }), []],
    [
      "a required code with no caption and no bound text",
      template({ requirements: { humanReadableBarcode: true }, elements: [barcode("bc", 1, 1, 40, 10, { captionBind: "partNumber" } as never)] }),
      [["MISSING_HUMAN_READABLE", "Template requires human-readable serial/code text bound to barcode.", null]],
    ],
    [
      "a required code met by a bound text",
      template({ requirements: { humanReadableBarcode: true }, elements: [barcode("bc", 1, 1, 40, 10), text("serial", { bind: "barcode" })] }),
      [],
    ],
  ])("%s", (_name, input, expected) => {
    expect(validateLabelTemplate(input).map((issue) => [issue.code, issue.message, issue.elementId])).toEqual(expected);
  });

  it("every built-in passes its own checks", () => {
    for (const builtin of BUILTIN_LABEL_TEMPLATES) expect(validateLabelTemplate(builtin)).toEqual([]);
    expect(BUILTIN_LABEL_TEMPLATES.map((item) => item.id)).toEqual([BUILTIN_FULL_TEMPLATE_ID, BUILTIN_COMPACT_TEMPLATE_ID, BUILTIN_POOL_TEMPLATE_ID]);
  });

  it("parsing allows elements outside the canvas but refuses the other issues, joined on the elements path", () => {
    expect(parseLabelTemplate(template({ elements: [text("bleed", { x: -2 })] })).elements).toHaveLength(1);
    const bad = template({
      widthMm: 48,
      heightMm: 14,
      requirements: { humanReadableBarcode: true },
      elements: [barcode("bc", 1, 1, 19, 5)],
    });
    let thrown: unknown;
    try {
      parseLabelTemplate(bad);
    } catch (error) {
      thrown = error;
    }
    expect(thrown).toMatchObject({
      issues: [
        {
          path: ["elements"],
          message: 'Barcode "bc" is too small for reliable scanning (min ~20×4 mm). Template requires human-readable serial/code text bound to barcode.',
        },
      ],
    });
  });

  it.each([
    ["a width over 300 mm", { widthMm: 301 }],
    ["an empty id", { id: "" }],
    ["an unknown engine", { engine: "freeform" }],
    ["an element taller than 200 mm", { heightMm: 300, elements: [{ type: "rect", id: "r", x: 0, y: 0, w: 10, h: 201 }] }],
    ["a text without a font size", { elements: [{ type: "text", id: "t", x: 0, y: 0, w: 10, h: 4 }] }],
  ])("the schema refuses %s", (_name, overrides) => {
    expect(labelTemplateSchema.safeParse(template(overrides as Partial<LabelTemplate>)).success).toBe(false);
  });

  it.each([
    ["red;background:url(https://x)", undefined],
    ["expression(alert(1))", undefined],
    ["#ff000080", "#ff000080"],
    [" navy ", "navy"],
    ["#12", undefined],
  ])("a stored colour %j reads back as %j", (color, expected) => {
    const parsed = labelTemplateSchema.parse(
      template({ elements: [text("t", { color }), { type: "rect", id: "r", x: 0, y: 0, w: 5, h: 5, fill: color, stroke: color } as never] }),
    );
    expect(parsed.elements[0]).toMatchObject({ color: expected });
    expect(parsed.elements[1]).toMatchObject({ fill: expected, stroke: expected });
  });
});

describe("template settings", () => {
  it("no stored settings give a fresh copy of the defaults", () => {
    const settings = resolveLabelTemplateSettings({});
    expect(settings).toEqual(DEFAULT_LABEL_TEMPLATE_SETTINGS);
    settings.items[0]!.elements.length = 0;
    expect(resolveLabelTemplateSettings(null).items[0]!.elements.length).toBeGreaterThan(0);
  });

  it("the older default template id resolves the full slot to the full built-in", () => {
    const settings = resolveLabelTemplateSettings(orgWith({ defaultTemplateId: LEGACY_GRID_TEMPLATE_ID }));
    expect(settings.slots.bundleFullTemplateId).toBe(BUILTIN_FULL_TEMPLATE_ID);
    expect(settings.defaultTemplateId).toBe(BUILTIN_FULL_TEMPLATE_ID);
  });

  it("reads slots, mode and engine switch, trimming ids", () => {
    const settings = resolveLabelTemplateSettings(
      orgWith({
        useLabelTemplateEngine: false,
        defaultTemplateId: " custom ",
        slots: { bundleMode: "compact", poolTemplateId: " pool-2 " },
      }),
    );
    expect(settings).toMatchObject({
      useLabelTemplateEngine: false,
      defaultTemplateId: "custom",
      slots: { bundleMode: "compact", bundleFullTemplateId: "custom", bundleCompactTemplateId: BUILTIN_COMPACT_TEMPLATE_ID, poolTemplateId: "pool-2" },
    });
  });

  it("drops a stored item that fails the schema and keeps the rest; a stored built-in id replaces that built-in", () => {
    const custom = { ...template({ id: "custom", purpose: "bundle_compact", widthMm: 48, heightMm: 14 }), elements: [] };
    const replacing = { ...structuredClone(builtinTemplateById(BUILTIN_POOL_TEMPLATE_ID)), builtin: undefined, name: "Our pool" };
    const settings = resolveLabelTemplateSettings(orgWith({ items: [{ id: "broken", widthMm: -1 }, custom, replacing] }));
    expect(settings.items.map((item) => item.id)).toEqual([BUILTIN_FULL_TEMPLATE_ID, BUILTIN_COMPACT_TEMPLATE_ID, BUILTIN_POOL_TEMPLATE_ID, "custom"]);
    expect(settings.items[2]!.name).toBe("Our pool");
  });

  it("lookups: unknown ids fall back to the full built-in; the compact slot serves compact mode", () => {
    const settings = resolveLabelTemplateSettings({});
    expect(templateById(settings, "nope").id).toBe(BUILTIN_FULL_TEMPLATE_ID);
    expect(templateForBundleMode(settings, "compact").id).toBe(BUILTIN_COMPACT_TEMPLATE_ID);
    expect(templateForBundleMode(settings).id).toBe(BUILTIN_FULL_TEMPLATE_ID);
    expect(resolveLabelTemplate({}, LEGACY_GRID_TEMPLATE_ID).engine).toBe("tarnwick_grid_v1");
    expect(templateById(settings, LEGACY_GRID_TEMPLATE_ID).engine).toBe("absolute_v1");
  });
});

describe("template repairs", () => {
  it("six elements piled at 0,0 read back at the full built-in's positions and sizes", () => {
    const ids = ["partBarText", "productLine1", "productLine2", "mrpMain", "footerQty", "footerPackBy"];
    const piled = template({
      elements: full.elements.filter((element) => ids.includes(element.id)).map((element) => ({ ...element, x: 0, y: 0, w: 5, h: 2 })),
    });
    const repaired = migrateLabelTemplate(labelTemplateSchema.parse(piled));
    for (const id of ids) {
      const base = full.elements.find((element) => element.id === id)!;
      expect(repaired.elements.find((element) => element.id === id), id).toMatchObject({ x: base.x, y: base.y, w: base.w, h: base.h });
    }
    expect(repaired.elements.map((element) => element.id).sort()).toEqual(full.elements.map((element) => element.id).sort());
  });

  it("a few elements at the origin take their twins' places; the rest stay where the user put them", () => {
    const mine = template({
      elements: [text("mrpMain", { x: 0, y: 0, bind: "mrpMain" }), text("productLine1", { x: 3, y: 9, bind: "productLine1" }), text("extra", { x: 0, y: 0 })],
      omittedElementIds: full.elements.map((element) => element.id).filter((id) => !["mrpMain", "productLine1"].includes(id)),
    });
    const repaired = migrateLabelTemplate(labelTemplateSchema.parse(mine));
    expect(repaired.elements.map((element) => [element.id, element.x, element.y])).toEqual([
      ["mrpMain", 51, 21.2],
      ["productLine1", 3, 9],
      ["extra", 0, 0],
    ]);
  });

  it("a caption under the barcode makes a separate bound code text redundant: it is removed and omitted", () => {
    const mine = template({
      elements: [barcode("barcode", 51, 1, 48, 14, { captionBind: "barcode" } as never), text("barcodeSerial", { bind: "barcode" }), text("madeIn", { bind: "barcode", literal: "MADE IN INDIA" })],
    });
    const repaired = migrateLabelTemplate(labelTemplateSchema.parse(mine));
    expect(repaired.elements.some((element) => element.id === "barcodeSerial")).toBe(false);
    expect(repaired.elements.some((element) => element.id === "madeIn")).toBe(true);
    expect(repaired.omittedElementIds).toContain("barcodeSerial");
  });

  it("of several bound code texts without a caption, serialHuman stays", () => {
    const mine = template({
      elements: [barcode("barcode", 51, 1, 48, 14), text("first", { bind: "barcode" }), text("serialHuman", { bind: "barcode", x: 2 })],
    });
    const repaired = migrateLabelTemplate({ ...labelTemplateSchema.parse(mine), builtin: true });
    expect(repaired.elements.map((element) => element.id)).toEqual(["barcode", "serialHuman"]);
    expect(repaired.omittedElementIds).toEqual(["first"]);
  });

  it("the older grid layout becomes absolute, black text on white, product lines shrinking", () => {
    const migrated = templateById(resolveLabelTemplateSettings({}), LEGACY_GRID_TEMPLATE_ID);
    expect(migrated.engine).toBe("absolute_v1");
    expect(migrated.elements.some((element) => element.id === "partBar")).toBe(false);
    expect(migrated.elements.find((element) => element.id === "partBarText")).toMatchObject({ color: "#000000", y: 0, h: 6 });
    expect(migrated.elements.find((element) => element.id === "barcode")).toMatchObject({ x: 53, w: 43, captionBind: "partNumber" });
    for (const id of ["productLine1", "productLine2", "productLine3"]) expect(migrated.elements.find((element) => element.id === id)).toMatchObject({ fit: "shrinkToWidth" });
  });
});
