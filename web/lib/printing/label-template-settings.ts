// The organisation's label templates: the repairs applied to every template
// read (built-in or stored), the slots that choose which template serves
// full cartons, compact strips and packing pools, and the lookups.
import { recordOf } from "@/lib/money/loose-numbers";
import {
  BUILTIN_COMPACT_TEMPLATE_ID,
  BUILTIN_FULL_TEMPLATE_ID,
  BUILTIN_LABEL_TEMPLATES,
  BUILTIN_POOL_TEMPLATE_ID,
  LEGACY_GRID_TEMPLATE_ID,
  builtinTemplateById,
  builtinTemplateForPurpose,
  cloneTemplate,
  isProductLineField,
  type LabelTemplate,
  type LabelTemplateElement,
  labelTemplateSchema,
} from "./label-template-model";

export type BundleMode = "full" | "compact";

export interface LabelTemplateSlots {
  bundleMode: BundleMode;
  bundleFullTemplateId: string;
  bundleCompactTemplateId: string;
  poolTemplateId: string;
}

export interface LabelTemplateSettings {
  useLabelTemplateEngine: boolean;
  defaultTemplateId: string;
  slots: LabelTemplateSlots;
  items: LabelTemplate[];
}

function defaultSettings(): LabelTemplateSettings {
  return {
    useLabelTemplateEngine: true,
    defaultTemplateId: BUILTIN_FULL_TEMPLATE_ID,
    slots: {
      bundleMode: "full",
      bundleFullTemplateId: BUILTIN_FULL_TEMPLATE_ID,
      bundleCompactTemplateId: BUILTIN_COMPACT_TEMPLATE_ID,
      poolTemplateId: BUILTIN_POOL_TEMPLATE_ID,
    },
    items: BUILTIN_LABEL_TEMPLATES.map(cloneTemplate),
  };
}

export const DEFAULT_LABEL_TEMPLATE_SETTINGS: Readonly<LabelTemplateSettings> = Object.freeze(defaultSettings());

function sameTwin(a: LabelTemplateElement, b: LabelTemplateElement): boolean {
  return a.id === b.id && a.type === b.type;
}

/**
 * What every read template goes through: the older white-on-black part bar
 * becomes black text on white, one human-readable code is kept, and product
 * lines always shrink to their width.
 */
export function normalizeLabelTemplate(source: LabelTemplate): LabelTemplate {
  const template = cloneTemplate(source);
  const omitted = new Set(template.omittedElementIds ?? []);
  let elements = template.elements
    .filter((element) => !(element.type === "rect" && element.id === "partBar" && element.fill?.toLowerCase() === "#000000"))
    .map((element) =>
      element.type === "text" && element.id === "partBarText" && element.color?.toLowerCase() === "#ffffff" ? { ...element, color: "#000000" } : element,
    );

  const codeTexts = elements.filter((element) => element.type === "text" && element.bind === "barcode" && element.literal === undefined);
  const captioned = elements.some((element) => element.type === "barcode" && element.captionBind === "barcode");
  let dropped: LabelTemplateElement[] = [];
  if (captioned) dropped = codeTexts;
  else if (codeTexts.length > 1) {
    const keep = codeTexts.find((element) => element.id === "serialHuman") ?? codeTexts[0];
    dropped = codeTexts.filter((element) => element !== keep);
  }
  if (dropped.length > 0) {
    elements = elements.filter((element) => !dropped.includes(element));
    for (const element of dropped) omitted.add(element.id);
  }

  template.elements = elements.map((element) =>
    element.type === "text" && isProductLineField(element.bind) ? { ...element, fit: "shrinkToWidth" } : element,
  );
  if (omitted.size > 0) template.omittedElementIds = [...omitted];
  return template;
}

function baseFor(template: LabelTemplate): LabelTemplate {
  const base = builtinTemplateForPurpose(template.purpose);
  return base.engine === "absolute_v1" ? base : builtinTemplateForPurpose("bundle_full");
}

function atOrigin(element: LabelTemplateElement): boolean {
  return element.x === 0 && element.y === 0;
}

/** The older grid engine becomes an absolute layout over the built-in of its purpose. */
function migrateGrid(template: LabelTemplate): LabelTemplate {
  const base = normalizeLabelTemplate(baseFor(template));
  const omitted = new Set(template.omittedElementIds ?? []);
  const used = new Set<LabelTemplateElement>();
  const elements: LabelTemplateElement[] = [];
  for (const baseElement of base.elements) {
    if (omitted.has(baseElement.id)) continue;
    const own = template.elements.find((element) => sameTwin(element, baseElement));
    if (!own) {
      elements.push(baseElement);
      continue;
    }
    used.add(own);
    const merged = { ...baseElement, ...own } as LabelTemplateElement;
    if (atOrigin(own)) Object.assign(merged, { x: baseElement.x, y: baseElement.y });
    if (!(own.w > 0) || !(own.h > 0)) Object.assign(merged, { w: baseElement.w, h: baseElement.h });
    elements.push(merged);
  }
  for (const element of template.elements) if (!used.has(element)) elements.push(element);
  return {
    ...template,
    engine: "absolute_v1",
    widthMm: template.widthMm || base.widthMm,
    heightMm: template.heightMm || base.heightMm,
    elements,
  };
}

function positionKey(element: LabelTemplateElement): string {
  return `${Math.round(element.x * 2) / 2},${Math.round(element.y * 2) / 2}`;
}

/**
 * A stored layout whose elements were piled up (an older designer saved
 * every element at the origin) is rebuilt on the built-in of its purpose;
 * a few elements left at the origin take their built-in twins' places.
 */
function repairLayout(template: LabelTemplate): LabelTemplate {
  const base = normalizeLabelTemplate(baseFor(template));
  const omitted = new Set(template.omittedElementIds ?? []);
  const count = template.elements.length;
  const atZero = template.elements.filter(atOrigin).length;
  const stacks = new Map<string, number>();
  for (const element of template.elements) stacks.set(positionKey(element), (stacks.get(positionKey(element)) ?? 0) + 1);
  const largestStack = Math.max(0, ...stacks.values());
  const piled = count >= 4 && (atZero >= Math.max(3, Math.floor(0.45 * count)) || largestStack >= Math.max(4, Math.floor(0.55 * count)));

  let elements: LabelTemplateElement[];
  if (piled) {
    elements = [];
    for (const baseElement of base.elements) {
      if (omitted.has(baseElement.id)) continue;
      const own = template.elements.find((element) => sameTwin(element, baseElement));
      elements.push(
        own
          ? ({
              ...baseElement,
              ...own,
              x: baseElement.x,
              y: baseElement.y,
              w: baseElement.w,
              h: baseElement.h,
              zIndex: own.zIndex ?? baseElement.zIndex,
            } as LabelTemplateElement)
          : baseElement,
      );
    }
    for (const element of template.elements) if (!base.elements.some((baseElement) => baseElement.id === element.id)) elements.push(element);
  } else {
    elements = template.elements.map((element) => {
      const twin = base.elements.find((baseElement) => sameTwin(baseElement, element));
      if (!twin || !atOrigin(element) || (Math.abs(twin.x) <= 0.5 && Math.abs(twin.y) <= 0.5)) return element;
      return { ...element, x: twin.x, y: twin.y, w: twin.w, h: twin.h };
    });
    for (const baseElement of base.elements) {
      if (!omitted.has(baseElement.id) && !elements.some((element) => element.id === baseElement.id)) elements.push(baseElement);
    }
  }
  return {
    ...template,
    widthMm: template.widthMm || base.widthMm,
    heightMm: template.heightMm || base.heightMm,
    elements,
  };
}

/** A template as the renderers get it: normalised, off the older engine and, when stored, with its layout repaired. */
export function migrateLabelTemplate(source: LabelTemplate): LabelTemplate {
  let template = normalizeLabelTemplate(source);
  if (template.engine === "tarnwick_grid_v1") template = migrateGrid(template);
  if (!template.builtin) template = repairLayout(template);
  return template;
}

function storedId(value: unknown): string {
  if (typeof value !== "string") return "";
  const id = value.trim();
  return id.length <= 80 ? id : "";
}

/** The organisation's template settings from `wholesale.labelTemplates`; what cannot be read is dropped, never the rest. */
export function resolveLabelTemplateSettings(orgSettings: unknown): LabelTemplateSettings {
  const stored = recordOf(recordOf(recordOf(orgSettings)?.wholesale)?.labelTemplates);
  if (!stored) return defaultSettings();

  const defaultTemplateId = storedId(stored.defaultTemplateId) || BUILTIN_FULL_TEMPLATE_ID;
  const byId = new Map<string, LabelTemplate>(BUILTIN_LABEL_TEMPLATES.map((template) => [template.id, normalizeLabelTemplate(template)]));
  for (const item of Array.isArray(stored.items) ? stored.items : []) {
    const parsed = labelTemplateSchema.safeParse(item);
    if (!parsed.success || parsed.data.builtin) continue;
    byId.set(parsed.data.id, migrateLabelTemplate(parsed.data));
  }

  const slots = recordOf(stored.slots) ?? {};
  const fullSlot = storedId(slots.bundleFullTemplateId) || (defaultTemplateId === LEGACY_GRID_TEMPLATE_ID ? BUILTIN_FULL_TEMPLATE_ID : defaultTemplateId);
  return {
    useLabelTemplateEngine: stored.useLabelTemplateEngine !== false,
    defaultTemplateId: fullSlot,
    slots: {
      bundleMode: slots.bundleMode === "compact" ? "compact" : "full",
      bundleFullTemplateId: fullSlot,
      bundleCompactTemplateId: storedId(slots.bundleCompactTemplateId) || BUILTIN_COMPACT_TEMPLATE_ID,
      poolTemplateId: storedId(slots.poolTemplateId) || BUILTIN_POOL_TEMPLATE_ID,
    },
    items: [...byId.values()],
  };
}

export function templateById(settings: LabelTemplateSettings, id: string): LabelTemplate {
  const found = settings.items.find((template) => template.id === id) ?? builtinTemplateById(id) ?? builtinTemplateById(BUILTIN_FULL_TEMPLATE_ID);
  return migrateLabelTemplate(found as LabelTemplate);
}

export function templateForBundleMode(settings: LabelTemplateSettings, mode?: BundleMode): LabelTemplate {
  const chosen = mode ?? settings.slots.bundleMode;
  return templateById(settings, chosen === "compact" ? settings.slots.bundleCompactTemplateId : settings.slots.bundleFullTemplateId);
}

/** A built-in (or the older layout) id gives that template as stored; any other goes through the organisation's settings. */
export function resolveLabelTemplate(orgSettings: unknown, id?: string): LabelTemplate {
  const wanted = id?.trim();
  if (wanted) {
    const builtin = builtinTemplateById(wanted);
    if (builtin) return builtin;
  }
  const settings = resolveLabelTemplateSettings(orgSettings);
  return templateById(settings, wanted || settings.slots.bundleFullTemplateId);
}
