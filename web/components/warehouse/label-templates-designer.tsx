"use client";

// "Packaging label designs": the owner picks, copies and arranges the bundle
// label designs, sets the team's barcode encoding and test-prints a sample.
// Everyone else sees the same page read-only.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";

import { LabelSheetPreview } from "@/components/printing/label-sheet-preview";
import { AppLink } from "@/components/ui/app-link";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { PageContainer } from "@/components/ui/page-container";
import { PageHeader } from "@/components/ui/page-header";
import { Switch } from "@/components/ui/switch";
import { Textarea } from "@/components/ui/textarea";
import { PackagingBarcodeIdentityPicker } from "@/components/wholesale/packaging-barcode-identity-picker";
import { apiFetch } from "@/lib/api/api-client";
import { printLabelDocuments } from "@/lib/printing/label-print-jobs";
import {
  LABEL_BIND_LABELS,
  SCAN_SAFE_PRESETS,
  validateLabelTemplate,
  type LabelBindField,
  type LabelTemplate,
  type LabelTemplateElement,
  type LabelTextElement,
} from "@/lib/printing/label-template-model";
import { DEFAULT_LABEL_TEMPLATE_SETTINGS, resolveLabelTemplateSettings, type LabelTemplateSettings } from "@/lib/printing/label-template-settings";
import { useAuthStore } from "@/lib/session/auth-store";
import { cn } from "@/lib/utils";
import {
  addField,
  afterSave,
  applyTemplateSize,
  changeDesign,
  choosePurpose,
  clampLabelSize,
  createBlank,
  customizeCopy,
  DESIGNER_BINDINGS,
  DESIGNER_PURPOSES,
  deleteDesign,
  deleteRefusal,
  designDisplayName,
  dragBox,
  editDesign,
  elementDisplayName,
  fixedTextCount,
  importFileRefusal,
  initialDesignerState,
  LABEL_DESIGNER_TEXTS as TEXTS,
  LABEL_TEMPLATE_FIELDS,
  MAX_FIXED_TEXTS,
  MAX_PREFIX,
  MAX_WORDING,
  planSave,
  purposeInfo,
  removeElement,
  renameDesign,
  RESIZE_HANDLES,
  resizeBox,
  SAMPLE_PRODUCTS,
  sampleFullBind,
  SCREEN_PX_PER_MM,
  selectedTemplate,
  setPrefix,
  setTextBinding,
  setWording,
  SIZE_PRESETS,
  slotsUsing,
  stepFont,
  templateFromJson,
  templatesForPurpose,
  testPrintDocument,
  testPrintPlan,
  updateElement,
  useOnPackaging,
  wordCount,
  type DesignerPurpose,
  type DesignerState,
  type DesignerStep,
  type ResizeHandle,
} from "@/lib/wholesale/label-designer";
import { operationsSettingsOf, WHOLESALE_SETTINGS_PATHS, type BarcodeIdentity } from "@/lib/wholesale/wholesale-settings";

const BORDER_PX = 0.35 * SCREEN_PX_PER_MM;

function px(mm: number): number {
  return mm * SCREEN_PX_PER_MM;
}

function errorText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message.trim() !== "" ? error.message : fallback;
}

function settingsFromAnswer(answer: unknown): LabelTemplateSettings {
  const labelTemplates = typeof answer === "object" && answer !== null ? (answer as { labelTemplates?: unknown }).labelTemplates : undefined;
  return resolveLabelTemplateSettings({ wholesale: { labelTemplates } });
}

interface Gesture {
  kind: "move" | ResizeHandle;
  elementId: string;
  startX: number;
  startY: number;
  box: LabelTemplateElement;
}

const HANDLE_SPOTS: Readonly<Record<ResizeHandle, string>> = {
  n: "left-1/2 top-0 -translate-x-1/2 -translate-y-1/2 cursor-ns-resize",
  s: "left-1/2 bottom-0 -translate-x-1/2 translate-y-1/2 cursor-ns-resize",
  e: "right-0 top-1/2 translate-x-1/2 -translate-y-1/2 cursor-ew-resize",
  w: "left-0 top-1/2 -translate-x-1/2 -translate-y-1/2 cursor-ew-resize",
  ne: "right-0 top-0 translate-x-1/2 -translate-y-1/2 cursor-nesw-resize",
  nw: "left-0 top-0 -translate-x-1/2 -translate-y-1/2 cursor-nwse-resize",
  se: "right-0 bottom-0 translate-x-1/2 translate-y-1/2 cursor-nwse-resize",
  sw: "left-0 bottom-0 -translate-x-1/2 translate-y-1/2 cursor-nesw-resize",
};

export function WholesaleLabelTemplatesSettingsPanel() {
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const role = useAuthStore((state) => state.role);
  const canEdit = role === "OWNER" || role === "PARTNER";

  const [designer, setDesigner] = useState<DesignerState>(() =>
    initialDesignerState(structuredClone(DEFAULT_LABEL_TEMPLATE_SETTINGS) as LabelTemplateSettings),
  );
  const [loaded, setLoaded] = useState(false);
  const [identity, setIdentity] = useState<BarcodeIdentity>("part_pack");
  const [sampleKey, setSampleKey] = useState(SAMPLE_PRODUCTS[0]?.key ?? "");
  const [selectedElementId, setSelectedElementId] = useState<string | null>(null);
  const [notice, setNotice] = useState<{ text: string; tone: "success" | "error" } | null>(null);
  const [copyName, setCopyName] = useState<string>(TEXTS.defaultCopyName);
  const [sizeDraft, setSizeDraft] = useState({ w: "100", h: "50" });
  const [renaming, setRenaming] = useState<{ id: string; text: string } | null>(null);
  const [fineTune, setFineTune] = useState(false);
  const [advancedText, setAdvancedText] = useState<string | null>(null);
  const [busy, setBusy] = useState<"save" | "test" | "identity" | null>(null);
  const gesture = useRef<Gesture | null>(null);
  const pendingNotice = useRef<{ text: string; tone: "success" | "error" } | null>(null);
  const step3Ref = useRef<HTMLDivElement>(null);

  const design = selectedTemplate(designer);
  const sample = SAMPLE_PRODUCTS.find((entry) => entry.key === sampleKey) ?? (SAMPLE_PRODUCTS[0] as (typeof SAMPLE_PRODUCTS)[number]);
  const bind = sampleFullBind(sample, identity);
  const selectedElement = design.elements.find((element) => element.id === selectedElementId) ?? null;
  const issues = validateLabelTemplate(design);

  useEffect(() => {
    let live = true;
    void Promise.allSettled([apiFetch<unknown>(WHOLESALE_SETTINGS_PATHS.labelTemplates), apiFetch<unknown>(WHOLESALE_SETTINGS_PATHS.operations)]).then(
      ([templates, operations]) => {
        if (!live) return;
        if (templates.status === "fulfilled") {
          const settings = settingsFromAnswer(templates.value);
          setDesigner(initialDesignerState(settings));
        } else {
          setNotice({ text: TEXTS.loadFailed, tone: "error" });
        }
        if (operations.status === "fulfilled") {
          const answer = operations.value;
          setIdentity(operationsSettingsOf(typeof answer === "object" && answer !== null ? (answer as { operations?: unknown }).operations : null).barcodeIdentity);
        }
        setLoaded(true);
      },
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    setSizeDraft({ w: String(design.widthMm), h: String(design.heightMm) });
  }, [design.widthMm, design.heightMm]);

  useEffect(() => {
    if (!pendingNotice.current) return;
    setNotice(pendingNotice.current);
    pendingNotice.current = null;
  }, [designer]);

  function apply(step: DesignerStep) {
    setDesigner(step.state);
    if (step.message) setNotice({ text: step.message, tone: step.tone ?? "success" });
  }

  // Through the updater: pointer moves arrive faster than renders, and each
  // must see the copy the first one made rather than make another.
  function change(mutate: (template: LabelTemplate) => LabelTemplate) {
    if (!canEdit) return;
    const now = Date.now();
    setDesigner((current) => {
      const step = changeDesign(current, mutate, now);
      if (step.message) pendingNotice.current = { text: step.message, tone: step.tone ?? "success" };
      return step.state;
    });
  }

  function changeElement(id: string, mutate: (element: LabelTemplateElement) => LabelTemplateElement) {
    change((template) => updateElement(template, id, mutate));
  }

  function changeText(id: string, mutate: (element: LabelTextElement) => LabelTextElement) {
    changeElement(id, (element) => (element.type === "text" ? mutate(element) : element));
  }

  function applyScanSafePreset(id: string, preset: keyof typeof SCAN_SAFE_PRESETS) {
    changeElement(id, (element) => (element.type === "barcode" ? { ...element, scanSafe: { ...element.scanSafe, ...SCAN_SAFE_PRESETS[preset] } } : element));
  }

  function pickPurpose(purpose: DesignerPurpose) {
    setDesigner(choosePurpose(designer, purpose));
    setSelectedElementId(null);
  }

  async function saveIdentity(next: BarcodeIdentity) {
    if (!canEdit) return;
    const before = identity;
    setIdentity(next);
    setBusy("identity");
    try {
      await apiFetch(WHOLESALE_SETTINGS_PATHS.operations, { method: "PATCH", body: JSON.stringify({ barcodeIdentity: next }) });
      setNotice({ text: TEXTS.encodingSaved, tone: "success" });
    } catch {
      setIdentity(before);
      setNotice({ text: TEXTS.encodingFailed, tone: "error" });
    } finally {
      setBusy(null);
    }
  }

  function editBarcodeOnLayout() {
    const barcode = design.elements.find((element) => element.type === "barcode");
    if (barcode) setSelectedElementId(barcode.id);
    step3Ref.current?.scrollIntoView({ behavior: "smooth", block: "start" });
  }

  function addToLabel(fieldKey: string) {
    const field = LABEL_TEMPLATE_FIELDS.find((entry) => entry.key === fieldKey);
    if (!field || !canEdit) return;
    const now = Date.now();
    const outcome = addField(design, field, now);
    if (outcome.template !== design) change((template) => addField(template, field, now).template);
    setSelectedElementId(outcome.selectedElementId);
    if (outcome.message) setNotice({ text: outcome.message, tone: "error" });
  }

  function removeSelected() {
    if (!selectedElement) return;
    change((template) => removeElement(template, selectedElement.id));
    setSelectedElementId(null);
  }

  function applySize(width: unknown, height: unknown) {
    change((template) => applyTemplateSize(template, width, height));
  }

  // ---- pointer gestures on the preview ----

  function startGesture(event: ReactPointerEvent, element: LabelTemplateElement, kind: Gesture["kind"]) {
    if (!canEdit) return;
    event.stopPropagation();
    event.preventDefault();
    (event.currentTarget as Element).setPointerCapture?.(event.pointerId);
    setSelectedElementId(element.id);
    gesture.current = { kind, elementId: element.id, startX: event.clientX, startY: event.clientY, box: element };
  }

  function moveGesture(event: ReactPointerEvent, scale: number) {
    const current = gesture.current;
    if (!current) return;
    const dx = event.clientX - current.startX;
    const dy = event.clientY - current.startY;
    if (dx === 0 && dy === 0) return;
    const drawnWidthPx = px(design.widthMm) * scale;
    const moved =
      current.kind === "move"
        ? dragBox(current.box, dx, dy, drawnWidthPx, design.widthMm)
        : resizeBox(current.box, current.kind, dx / (drawnWidthPx / design.widthMm), dy / (drawnWidthPx / design.widthMm), design);
    changeElement(current.elementId, (element) => ({ ...element, x: moved.x, y: moved.y, w: moved.w, h: moved.h }));
  }

  function endGesture() {
    gesture.current = null;
  }

  // ---- test print and save ----

  async function testPrint() {
    if (!canEdit || busy) return;
    setBusy("test");
    setNotice({ text: TEXTS.testPrinting, tone: "success" });
    try {
      const plan = testPrintPlan(design);
      await printLabelDocuments([testPrintDocument(design, sample, identity)], plan.size, orgSettings, plan.paperStockId, plan.side);
      setNotice({ text: TEXTS.testSent, tone: "success" });
    } catch (error) {
      setNotice({ text: TEXTS.testFailed(errorText(error, TEXTS.invalidTemplate)), tone: "error" });
    } finally {
      setBusy(null);
    }
  }

  async function save() {
    if (!canEdit || busy) return;
    const plan = planSave(designer, { organizationId, advancedText, now: Date.now() });
    setDesigner(plan.state);
    if (!plan.ok) {
      setNotice({ text: plan.message, tone: "error" });
      return;
    }
    setBusy("save");
    try {
      const answer = await apiFetch<unknown>(WHOLESALE_SETTINGS_PATHS.labelTemplates, { method: "PATCH", body: JSON.stringify(plan.body) });
      const answered = typeof answer === "object" && answer !== null ? (answer as { labelTemplates?: unknown }).labelTemplates : undefined;
      const stored = resolveLabelTemplateSettings({ wholesale: { labelTemplates: answered ?? plan.body } });
      setDesigner(afterSave(plan.state, stored));
      setAdvancedText(null);
      setNotice({ text: TEXTS.saved, tone: "success" });
    } catch (error) {
      setNotice({ text: errorText(error, TEXTS.cannotSave), tone: "error" });
    } finally {
      setBusy(null);
    }
  }

  async function importFile(file: File) {
    const refusal = importFileRefusal(file.size);
    if (refusal) {
      setNotice({ text: refusal, tone: "error" });
      return;
    }
    const text = await file.text();
    const parsed = templateFromJson(text);
    if (!parsed.ok) {
      setNotice({ text: parsed.message, tone: "error" });
      return;
    }
    const imported = { ...parsed.template, builtin: false };
    const items = [...designer.settings.items.filter((item) => item.id !== imported.id), imported];
    setDesigner({ ...designer, settings: { ...designer.settings, items }, selectedId: imported.id });
    setAdvancedText(JSON.stringify(imported, null, 2));
  }

  const { builtins, own } = templatesForPurpose(designer.settings, designer.purpose);
  const purpose = purposeInfo(designer.purpose);
  const slotId = designer.settings.slots[purpose.slot];
  const fixedCount = fixedTextCount(design);

  const overlay = (scale: number) => (
    <div
      className="absolute"
      style={{ left: BORDER_PX, top: BORDER_PX, width: px(design.widthMm), height: px(design.heightMm) }}
      onPointerMove={(event) => moveGesture(event, scale)}
      onPointerUp={endGesture}
      onPointerCancel={endGesture}
    >
      {design.elements.map((element) => {
        const selected = element.id === selectedElementId;
        return (
          <div
            key={element.id}
            role="button"
            tabIndex={0}
            aria-label={elementDisplayName(element)}
            data-box-id={element.id}
            className={cn("absolute border border-dashed", selected ? "border-sky-600 bg-sky-500/10" : "border-neutral-400/70", canEdit ? "cursor-move" : "")}
            style={{ left: px(element.x), top: px(element.y), width: px(element.w), height: px(element.h) }}
            onPointerDown={(event) => startGesture(event, element, "move")}
            onPointerMove={(event) => moveGesture(event, scale)}
            onPointerUp={endGesture}
            onClick={() => setSelectedElementId(element.id)}
            onKeyDown={(event) => {
              if (event.key === "Enter" || event.key === " ") setSelectedElementId(element.id);
            }}
          >
            {selected && canEdit
              ? RESIZE_HANDLES.map(({ handle, label }) => (
                  <span
                    key={handle}
                    role="button"
                    aria-label={label}
                    title={label}
                    className={cn("absolute size-3 rounded-sm border border-sky-700 bg-white", HANDLE_SPOTS[handle])}
                    onPointerDown={(event) => startGesture(event, element, handle)}
                    onPointerMove={(event) => moveGesture(event, scale)}
                    onPointerUp={endGesture}
                  />
                ))
              : null}
          </div>
        );
      })}
    </div>
  );

  return (
    <PageContainer width="wide">
      <PageHeader title={TEXTS.title} description={TEXTS.intro} />
      {!canEdit ? <p className="mb-4 rounded-md bg-amber-50 p-3 text-sm text-amber-900 dark:bg-amber-950 dark:text-amber-100">{TEXTS.readOnly}</p> : null}
      {notice ? (
        <p role="status" className={cn("mb-4 text-sm", notice.tone === "error" ? "text-red-600" : "text-emerald-700 dark:text-emerald-400")}>
          {notice.text}
        </p>
      ) : null}
      {/* Anyone may look through the designs of either purpose. */}
      <fieldset disabled={!loaded} className="mb-4">
        <Card>
          <CardHeader>
            <CardTitle>{`1. ${TEXTS.step1}`}</CardTitle>
          </CardHeader>
          <CardContent className="grid gap-2 sm:grid-cols-2">
            {DESIGNER_PURPOSES.map((entry) => (
              <label
                key={entry.purpose}
                className={cn("flex cursor-pointer gap-2 rounded-md border p-3 text-sm", designer.purpose === entry.purpose ? "border-neutral-900 dark:border-neutral-100" : "border-neutral-200 dark:border-neutral-800")}
              >
                <input type="radio" name="label-purpose" checked={designer.purpose === entry.purpose} onChange={() => pickPurpose(entry.purpose)} />
                <span>
                  <span className="block font-medium">{entry.title}</span>
                  <span className="block text-xs text-neutral-500">{entry.hint}</span>
                  <span className="block text-xs text-neutral-500">{entry.sizeHint}</span>
                </span>
              </label>
            ))}
          </CardContent>
        </Card>
      </fieldset>
      <fieldset disabled={!canEdit || !loaded} className="flex flex-col gap-4">

        <Card>
          <CardHeader>
            <CardTitle>{TEXTS.encodingTitle}</CardTitle>
            {!canEdit ? <CardDescription>{TEXTS.encodingReadOnly}</CardDescription> : null}
          </CardHeader>
          <CardContent className="flex flex-col gap-3">
            <PackagingBarcodeIdentityPicker value={identity} onChange={(next) => void saveIdentity(next)} disabled={!canEdit || busy === "identity"} />
            <div>
              <Button type="button" variant="outline" size="sm" onClick={editBarcodeOnLayout}>
                {TEXTS.editBarcode}
              </Button>
              <p className="mt-1 text-xs text-neutral-500">{TEXTS.editBarcodeHint}</p>
            </div>
          </CardContent>
        </Card>

        <Card>
          <CardHeader>
            <CardTitle>{`2. ${TEXTS.step2}`}</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-4">
            <div className="flex flex-wrap items-end gap-2">
              <div className="flex flex-col gap-1">
                <Label htmlFor="copy-name">{TEXTS.copyName}</Label>
                <Input id="copy-name" value={copyName} maxLength={120} onChange={(event) => setCopyName(event.target.value)} />
              </div>
            </div>
            <div className="grid gap-3 md:grid-cols-2">
              {builtins.map((template) => (
                <div key={template.id} className="flex flex-col gap-2 rounded-md border border-neutral-200 p-3 dark:border-neutral-800" data-design-id={template.id}>
                  <p className="font-medium">{designDisplayName(template)}</p>
                  <p className="text-xs text-neutral-500">{TEXTS.builtinSize(template.widthMm, template.heightMm)}</p>
                  <LabelSheetPreview template={template} bind={bind} />
                  <div className="flex flex-wrap gap-2">
                    <Button type="button" size="sm" variant={slotId === template.id ? "secondary" : "default"} onClick={() => apply(useOnPackaging(designer, template))}>
                      {slotId === template.id ? TEXTS.inUseOnPackaging : TEXTS.useOnPackaging}
                    </Button>
                    <Button type="button" size="sm" variant="outline" onClick={() => apply(customizeCopy(designer, template, copyName, Date.now()))}>
                      {TEXTS.customizeCopy}
                    </Button>
                  </div>
                </div>
              ))}
              {own.map((template) => {
                const used = slotsUsing(designer.settings.slots, template.id);
                const refusal = deleteRefusal(designer, template);
                return (
                  <div key={template.id} className="flex flex-col gap-2 rounded-md border border-neutral-200 p-3 dark:border-neutral-800" data-design-id={template.id}>
                    {renaming?.id === template.id ? (
                      <Input
                        aria-label={TEXTS.designName}
                        autoFocus
                        value={renaming.text}
                        onChange={(event) => setRenaming({ id: template.id, text: event.target.value })}
                        onKeyDown={(event) => {
                          if (event.key === "Enter") {
                            const step = renameDesign(designer, template.id, renaming.text);
                            apply(step);
                            if (step.tone !== "error") setRenaming(null);
                          } else if (event.key === "Escape") setRenaming(null);
                        }}
                      />
                    ) : (
                      <p className="font-medium">{template.name}</p>
                    )}
                    <p className="text-xs text-neutral-500">{TEXTS.customSize(template.widthMm, template.heightMm)}</p>
                    {used.length > 0 ? (
                      <Badge variant="secondary">{slotId === template.id ? TEXTS.inUseOnPackaging : TEXTS.inUseFor(used.join(", "))}</Badge>
                    ) : null}
                    <div className="flex flex-wrap gap-2">
                      <Button
                        type="button"
                        size="sm"
                        onClick={() => apply(designer.selectedId === template.id ? useOnPackaging(designer, template) : editDesign(designer, template))}
                      >
                        {designer.selectedId === template.id ? TEXTS.useOnPackaging : TEXTS.editDesign}
                      </Button>
                      <Button type="button" size="sm" variant="outline" onClick={() => setRenaming({ id: template.id, text: template.name })}>
                        {TEXTS.rename}
                      </Button>
                      <Button
                        type="button"
                        size="sm"
                        variant="outline"
                        title={refusal ?? undefined}
                        onClick={() => {
                          if (refusal) {
                            setNotice({ text: refusal, tone: "error" });
                            return;
                          }
                          if (typeof window !== "undefined" && !window.confirm(TEXTS.deleteConfirm(template.name))) return;
                          apply(deleteDesign(designer, template));
                        }}
                      >
                        {TEXTS.delete}
                      </Button>
                    </div>
                  </div>
                );
              })}
            </div>
            <div>
              <Button
                type="button"
                variant="outline"
                size="sm"
                onClick={() => {
                  const builtin = builtins[0];
                  if (builtin) apply(customizeCopy(designer, builtin, copyName, Date.now()));
                }}
              >
                {TEXTS.copyDefault}
              </Button>
            </div>
            <div className="flex flex-col gap-2 rounded-md border border-dashed border-neutral-300 p-3 dark:border-neutral-700">
              <p className="text-sm font-medium">{TEXTS.startBlank}</p>
              <div className="flex flex-wrap items-end gap-2">
                <div className="flex flex-col gap-1">
                  <Label htmlFor="blank-width">{TEXTS.width}</Label>
                  <Input id="blank-width" className="w-24" inputMode="decimal" value={sizeDraft.w} onChange={(event) => setSizeDraft({ ...sizeDraft, w: event.target.value })} />
                </div>
                <div className="flex flex-col gap-1">
                  <Label htmlFor="blank-height">{TEXTS.height}</Label>
                  <Input id="blank-height" className="w-24" inputMode="decimal" value={sizeDraft.h} onChange={(event) => setSizeDraft({ ...sizeDraft, h: event.target.value })} />
                </div>
                <Button type="button" size="sm" variant="outline" onClick={() => apply(createBlank(designer, sizeDraft.w, sizeDraft.h, copyName, Date.now()))}>
                  {TEXTS.createBlank}
                </Button>
              </div>
            </div>
          </CardContent>
        </Card>

        <Card>
          <CardHeader>
            <CardTitle>{TEXTS.sizeTitle}</CardTitle>
            <CardDescription>{TEXTS.sizeHint}</CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col gap-3">
            <div className="flex flex-wrap gap-2">
              {SIZE_PRESETS.map((preset) => (
                <Button key={preset.label} type="button" size="sm" variant="outline" onClick={() => applySize(preset.widthMm, preset.heightMm)}>
                  {preset.label}
                </Button>
              ))}
            </div>
            <div className="flex flex-wrap items-end gap-2">
              <div className="flex flex-col gap-1">
                <Label htmlFor="size-width">{TEXTS.width}</Label>
                <Input id="size-width" className="w-24" inputMode="decimal" value={sizeDraft.w} onChange={(event) => setSizeDraft({ ...sizeDraft, w: event.target.value })} />
              </div>
              <div className="flex flex-col gap-1">
                <Label htmlFor="size-height">{TEXTS.height}</Label>
                <Input id="size-height" className="w-24" inputMode="decimal" value={sizeDraft.h} onChange={(event) => setSizeDraft({ ...sizeDraft, h: event.target.value })} />
              </div>
              <Button type="button" size="sm" onClick={() => applySize(clampLabelSize(sizeDraft.w), clampLabelSize(sizeDraft.h))}>
                {TEXTS.applySize}
              </Button>
            </div>
            <p className="text-xs text-neutral-500">{TEXTS.currentSize(design.widthMm, design.heightMm)}</p>
            {design.widthMm === 50 && design.heightMm === 25 ? (
              <div className="flex w-64 gap-1 text-center text-xs" aria-hidden>
                <span className="flex-1 rounded border border-neutral-400 py-2">{TEXTS.stickerA}</span>
                <span className="flex-1 rounded border border-neutral-400 py-2">{TEXTS.stickerB}</span>
              </div>
            ) : null}
          </CardContent>
        </Card>
      </fieldset>

      <div ref={step3Ref} className="mt-4 grid gap-4 lg:grid-cols-[14rem_1fr_18rem]">
        <Card>
          <CardHeader>
            <CardTitle>{TEXTS.addTitle}</CardTitle>
            <CardDescription>{TEXTS.addHint}</CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col gap-1">
            {LABEL_TEMPLATE_FIELDS.map((field) => (
              <Button
                key={field.key}
                type="button"
                size="sm"
                variant="outline"
                className="h-auto justify-between py-1 text-left"
                title={field.hint}
                disabled={!canEdit}
                onClick={() => addToLabel(field.key)}
              >
                <span className="flex flex-col items-start">
                  <span>{field.label}</span>
                  <span className="text-[10px] font-normal text-neutral-500">{field.hint}</span>
                </span>
                {field.kind === "fixed" ? <Badge variant="secondary">{`${fixedCount}/${MAX_FIXED_TEXTS}`}</Badge> : null}
              </Button>
            ))}
          </CardContent>
        </Card>

        <Card>
          <CardHeader>
            <CardTitle>{`3. ${TEXTS.step3}`}</CardTitle>
            <CardDescription>{TEXTS.step3Hint}</CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col gap-3">
            <div className="flex flex-wrap gap-2">
              {SAMPLE_PRODUCTS.map((entry) => (
                <Button key={entry.key} type="button" size="sm" variant={entry.key === sample.key ? "default" : "outline"} onClick={() => setSampleKey(entry.key)}>
                  {entry.chip}
                </Button>
              ))}
            </div>
            {issues.length > 0 ? (
              <ul className="list-disc pl-5 text-xs text-amber-700 dark:text-amber-400">
                {issues.map((issue, index) => (
                  <li key={index}>{issue.message}</li>
                ))}
              </ul>
            ) : null}
            <LabelSheetPreview template={design} bind={bind} designMode overlay={overlay} className="w-full max-w-xl select-none" />
            <p className="text-xs text-neutral-500">{TEXTS.labelSize(design.widthMm, design.heightMm)}</p>
          </CardContent>
        </Card>

        <Card>
          <CardHeader>
            <CardTitle>{TEXTS.selectedTitle}</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-3 text-sm">
            {!selectedElement ? <p className="text-neutral-500">{TEXTS.nothingSelected}</p> : null}
            {selectedElement ? (
              <fieldset disabled={!canEdit} className="flex flex-col gap-3">
                <p className="font-medium" data-testid="selected-item-name">
                  {elementDisplayName(selectedElement)}
                </p>
                {selectedElement.type === "text" ? (
                  <>
                    <label className="flex flex-col gap-1">
                      {TEXTS.packagingData}
                      <select
                        aria-label={TEXTS.packagingData}
                        className="h-9 rounded-md border border-neutral-300 bg-transparent px-2 dark:border-neutral-700"
                        value={selectedElement.bind ?? ""}
                        onChange={(event) => {
                          const next = event.target.value === "" ? null : (event.target.value as LabelBindField);
                          changeText(selectedElement.id, (element) => setTextBinding(element, next));
                        }}
                      >
                        <option value="">{TEXTS.fixedOnly}</option>
                        {DESIGNER_BINDINGS.map((field) => (
                          <option key={field} value={field}>
                            {LABEL_BIND_LABELS[field]}
                          </option>
                        ))}
                      </select>
                    </label>
                    {selectedElement.bind === undefined ? (
                      <div className="flex flex-col gap-1">
                        <Label htmlFor="element-wording">{TEXTS.wording}</Label>
                        <Input
                          id="element-wording"
                          maxLength={MAX_WORDING}
                          placeholder={TEXTS.wordingPlaceholder}
                          value={selectedElement.literal ?? ""}
                          onChange={(event) => changeText(selectedElement.id, (element) => setWording(element, event.target.value))}
                        />
                        <p className="text-xs text-neutral-500">{TEXTS.maxThreeWords}</p>
                        <p className="text-xs text-neutral-500">{TEXTS.wordCount(wordCount(selectedElement.literal ?? ""))}</p>
                      </div>
                    ) : null}
                    <div className="flex flex-col gap-1">
                      <Label htmlFor="element-prefix">{TEXTS.prefix}</Label>
                      <Input
                        id="element-prefix"
                        maxLength={MAX_PREFIX}
                        value={selectedElement.prefix ?? ""}
                        onChange={(event) => changeText(selectedElement.id, (element) => setPrefix(element, event.target.value))}
                      />
                      <p className="text-xs text-neutral-500">{TEXTS.prefixHint}</p>
                    </div>
                    <div className="flex flex-wrap gap-1">
                      <Button type="button" size="sm" variant="outline" onClick={() => changeText(selectedElement.id, (element) => stepFont(element, -1))}>
                        {TEXTS.smaller}
                      </Button>
                      <Button type="button" size="sm" variant="outline" onClick={() => changeText(selectedElement.id, (element) => stepFont(element, 1))}>
                        {TEXTS.bigger}
                      </Button>
                      <Button
                        type="button"
                        size="sm"
                        variant={(selectedElement.fontWeight ?? 800) >= 700 ? "default" : "outline"}
                        onClick={() => changeText(selectedElement.id, (element) => ({ ...element, fontWeight: (element.fontWeight ?? 800) >= 700 ? 500 : 800 }))}
                      >
                        {TEXTS.bold}
                      </Button>
                      <Button
                        type="button"
                        size="sm"
                        variant={selectedElement.transform === "uppercase" ? "default" : "outline"}
                        onClick={() => changeText(selectedElement.id, (element) => ({ ...element, transform: element.transform === "uppercase" ? "none" : "uppercase" }))}
                      >
                        {TEXTS.uppercase}
                      </Button>
                    </div>
                    <div className="flex gap-1">
                      {(
                        [
                          ["left", TEXTS.alignLeft],
                          ["center", TEXTS.alignCenter],
                          ["right", TEXTS.alignRight],
                        ] as const
                      ).map(([align, label]) => (
                        <Button
                          key={align}
                          type="button"
                          size="sm"
                          variant={selectedElement.align === align ? "default" : "outline"}
                          onClick={() => changeText(selectedElement.id, (element) => ({ ...element, align }))}
                        >
                          {label}
                        </Button>
                      ))}
                    </div>
                  </>
                ) : null}
                {selectedElement.type === "barcode" ? (
                  <>
                    <p className="text-xs text-neutral-500">{TEXTS.barcodeHint}</p>
                    <div className="flex flex-wrap gap-1">
                      {(
                        [
                          ["standard", TEXTS.barsThick],
                          ["compact", TEXTS.barsStandard],
                        ] as const
                      ).map(([preset, label]) => (
                        <Button key={preset} type="button" size="sm" variant="outline" onClick={() => applyScanSafePreset(selectedElement.id, preset)}>
                          {label}
                        </Button>
                      ))}
                    </div>
                  </>
                ) : null}
                <Button type="button" size="sm" variant="destructive" onClick={removeSelected}>
                  {TEXTS.remove}
                </Button>
                <Button type="button" size="sm" variant="ghost" onClick={() => setFineTune(!fineTune)}>
                  {fineTune ? TEXTS.hideFineTune : TEXTS.fineTune}
                </Button>
                {fineTune ? (
                  <div className="grid grid-cols-2 gap-2">
                    {(["x", "y", "w", "h"] as const).map((key) => (
                      <label key={key} className="flex flex-col gap-1 text-xs">
                        {key}
                        <Input
                          type="number"
                          step={0.5}
                          value={selectedElement[key]}
                          onChange={(event) => {
                            const value = Number(event.target.value);
                            if (!Number.isFinite(value)) return;
                            if ((key === "w" || key === "h") && value <= 0) return;
                            changeElement(selectedElement.id, (element) => ({ ...element, [key]: value }));
                          }}
                        />
                      </label>
                    ))}
                  </div>
                ) : null}
              </fieldset>
            ) : null}
          </CardContent>
        </Card>
      </div>

      <fieldset disabled={!canEdit || !loaded} className="mt-4 flex flex-col gap-4">
        <div className="flex flex-wrap gap-2">
          <Button type="button" variant="outline" onClick={() => void testPrint()} disabled={busy !== null}>
            {busy === "test" ? TEXTS.testPrinting : TEXTS.testPrint}
          </Button>
          <Button type="button" onClick={() => void save()} disabled={busy !== null}>
            {busy === "save" ? TEXTS.saving : TEXTS.saveLayout}
          </Button>
          <Button type="button" variant="secondary" onClick={() => void save()} disabled={busy !== null}>
            {busy === "save" ? TEXTS.saving : TEXTS.saveBusiness}
          </Button>
        </div>
        <Card>
          <CardContent className="flex flex-col gap-3 pt-6">
            <div className="flex items-center gap-3">
              <Switch
                id="engine-switch"
                checked={designer.settings.useLabelTemplateEngine}
                onCheckedChange={(checked) => setDesigner({ ...designer, settings: { ...designer.settings, useLabelTemplateEngine: checked === true } })}
              />
              <Label htmlFor="engine-switch">{TEXTS.engineSwitch}</Label>
            </div>
            <p className="text-xs text-neutral-500">{TEXTS.engineHint}</p>
            <fieldset className="flex flex-col gap-1 text-sm">
              <legend className="font-medium">{TEXTS.bundleMode}</legend>
              {(
                [
                  ["full", TEXTS.modeFull],
                  ["compact", TEXTS.modeCompact],
                ] as const
              ).map(([mode, label]) => (
                <label key={mode} className="flex items-center gap-2">
                  <input
                    type="radio"
                    name="bundle-mode"
                    checked={designer.settings.slots.bundleMode === mode}
                    onChange={() => setDesigner({ ...designer, settings: { ...designer.settings, slots: { ...designer.settings.slots, bundleMode: mode } } })}
                  />
                  {label}
                </label>
              ))}
            </fieldset>
            <AppLink href="/warehouse/packaging" className="text-sm underline">
              {TEXTS.goPackaging}
            </AppLink>
          </CardContent>
        </Card>
        <details
          className="rounded-md border border-neutral-200 p-3 dark:border-neutral-800"
          onToggle={(event) => setAdvancedText((event.currentTarget as HTMLDetailsElement).open ? JSON.stringify(design, null, 2) : null)}
        >
          <summary className="cursor-pointer text-sm font-medium">{TEXTS.advanced}</summary>
          <p className="mt-2 text-xs text-neutral-500">{TEXTS.advancedHint}</p>
          {advancedText !== null ? (
            <div className="mt-2 flex flex-col gap-2">
              <Textarea aria-label={TEXTS.advanced} className="h-64 font-mono text-xs" value={advancedText} onChange={(event) => setAdvancedText(event.target.value)} />
              <div className="flex flex-wrap gap-2">
                <Button
                  type="button"
                  size="sm"
                  variant="outline"
                  onClick={() => {
                    const parsed = templateFromJson(advancedText);
                    setNotice(parsed.ok ? { text: TEXTS.jsonOk, tone: "success" } : { text: parsed.message, tone: "error" });
                  }}
                >
                  {TEXTS.checkJson}
                </Button>
                <label className="inline-flex cursor-pointer items-center rounded-md border border-neutral-300 px-3 text-sm dark:border-neutral-700">
                  {TEXTS.importFile}
                  <input
                    type="file"
                    accept=".json,application/json"
                    className="sr-only"
                    onChange={(event) => {
                      const file = event.target.files?.[0];
                      event.target.value = "";
                      if (file) void importFile(file);
                    }}
                  />
                </label>
              </div>
            </div>
          ) : null}
        </details>
      </fieldset>
    </PageContainer>
  );
}
