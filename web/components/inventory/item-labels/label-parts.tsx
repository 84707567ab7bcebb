"use client";
// The pieces every item-label view shares: the preview, the copies panel with
// its print and download buttons, the field choices with their popover, and
// the size switch.
import { Settings2 } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Input } from "@/components/ui/input";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import { roleHasPermission } from "@/lib/access/org-permissions";
import {
  clampLabelCopies,
  enabledFieldCount,
  ITEM_LABEL_TEXTS,
  LABEL_COPY_PRESETS,
  PREVIEW_BARCODE_HEIGHT_PX,
  previewBarWidth,
  typedCopies,
} from "@/lib/inventory/item-labels";
import { drawBarcode } from "@/lib/printing/barcode-svg";
import { shopBarcodePrintPayload } from "@/lib/printing/barcode-values";
import { buildLabelDocument, type LabelFieldFlag, type LabelSize, type ShopLabelData } from "@/lib/printing/label-document";
import { printShopLabel } from "@/lib/printing/label-print-jobs";
import { downloadLabelSheetHtml } from "@/lib/printing/label-sheets";
import { directPrintErrorMessage } from "@/lib/printing/print-errors";
import { useAuthStore } from "@/lib/session/auth-store";
import {
  BARCODE_LABEL_FIELD_LABELS,
  type BarcodeLabelSettings,
  FULL_LABEL_EDITOR_FIELDS,
  loadBarcodeLabelSettings,
  saveDeviceBarcodeLabelSettings,
  SMALL_LABEL_EDITOR_FIELDS,
} from "@/lib/settings/barcode-label-settings";
import { applySavedOrganization, patchOrganization } from "@/lib/settings/organization-client";
import { cn } from "@/lib/utils";

export const LABEL_PARTS_TEXTS = {
  copies: "Number of copies",
  download: (n: number) => `Download ${n}`,
  print: (n: number) => `Print ${n}`,
  printing: "Printing…",
  sent: "Labels sent to printer",
  sentBody: (n: number) => `${n} label${n === 1 ? "" : "s"} printing silently.`,
  failed: "Label print failed",
  note: "Sends ZPL/TSPL directly to your label printer — no browser dialog when Print Bridge or the desktop app is available. Set your label printer in Invoice settings → Direct printers.",
  small: "Small label",
  full: "Full label",
  fieldSettings: "Label field settings",
  fieldsTitle: "Label fields",
  preview: "Preview",
  smallFields: "Small label fields",
  fullFields: "Full label fields",
  chooseSmall: "Choose what prints on each shelf sticker. The barcode image always prints.",
  chooseFull: "Choose what prints on each hang tag. The barcode image always prints.",
  saveDefault: "Save as shop default",
  saving: "Saving…",
  saved: "Label defaults saved",
  savedBody: "These field choices will apply for your whole shop.",
  saveFailed: "Could not save defaults",
} as const;

// ---------------------------------------------------------------------------

function PreviewBarcode({ size, code }: { size: LabelSize; code: string }) {
  const ref = useRef<SVGSVGElement>(null);
  useEffect(() => {
    const svg = ref.current;
    if (!svg) return;
    const { format, value } = shopBarcodePrintPayload(code);
    if (!value) return;
    drawBarcode(svg, value, { format, width: previewBarWidth(size, value), height: PREVIEW_BARCODE_HEIGHT_PX[size], margin: 0, displayValue: false, fontSize: 8 });
  }, [code, size]);
  return <svg ref={ref} data-testid="label-preview-barcode" className="mx-auto block max-w-full" />;
}

/** The label as the document builder lays it out for the size. */
export function LabelPreview({ size, data }: { size: LabelSize; data: ShopLabelData }) {
  const document = buildLabelDocument({ data, size, copies: 1 });
  const { fields, branding } = document;
  const logo = fields.showLogo && branding.logoUrl ? branding.logoUrl : null;
  const shopLine = fields.showShopName ? branding.shopName?.trim() || null : null;
  // The full label's header carries the shop name; the other lines follow it.
  // The small label's code sits under its barcode instead.
  const lines = document.lines.filter((line, index) =>
    size === "full" ? !(shopLine && index === 0 && line.text === shopLine) : !(fields.showBarcodeText && line.text === `Code: ${document.barcode}`),
  );
  const body = lines.map((line, index) => (
    <p key={index} className={cn("truncate", line.emphasis === "price" && "font-bold", line.emphasis === "large" && "text-sm font-semibold")}>
      {line.text}
    </p>
  ));
  return (
    <div
      data-testid="label-preview"
      data-size={size}
      className={cn("mx-auto rounded border border-dashed border-neutral-400 bg-white p-2 text-center text-[10px] leading-tight text-black", size === "full" ? "w-48" : "w-44")}
    >
      {size === "full" ? (
        logo || shopLine ? (
          <div className="flex items-center justify-center gap-1">
            {/* eslint-disable-next-line @next/next/no-img-element -- a shop logo of any origin, shown as it is */}
            {logo ? <img src={logo} alt="" className="max-h-6" /> : null}
            {shopLine ? <p className="font-semibold">{shopLine}</p> : null}
          </div>
        ) : null
      ) : logo ? (
        // eslint-disable-next-line @next/next/no-img-element -- a shop logo of any origin, shown as it is
        <img src={logo} alt="" className="mx-auto max-h-5" />
      ) : null}
      {body}
      <PreviewBarcode size={size} code={document.barcode} />
      {size === "small" && fields.showBarcodeText ? <p className="font-mono">{document.barcode}</p> : null}
    </div>
  );
}

// ---------------------------------------------------------------------------

export function LabelSizeSwitch({ size, onChange }: { size: LabelSize; onChange: (size: LabelSize) => void }) {
  return (
    <div className="flex gap-2" role="group">
      {(["small", "full"] as const).map((option) => (
        <Button key={option} type="button" size="sm" variant={size === option ? "default" : "outline"} aria-pressed={size === option} onClick={() => onChange(option)}>
          {option === "small" ? LABEL_PARTS_TEXTS.small : LABEL_PARTS_TEXTS.full}
        </Button>
      ))}
    </div>
  );
}

// ---------------------------------------------------------------------------

/** The copies, "Download <n>" and "Print <n>" of one item's labels. */
export function LabelPrintPanel({ size, data, initialCopies = 1 }: { size: LabelSize; data: ShopLabelData; initialCopies?: number }) {
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const { toast } = useToast();
  const [copies, setCopies] = useState(() => clampLabelCopies(initialCopies));
  const [typed, setTyped] = useState(String(clampLabelCopies(initialCopies)));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const choose = (value: number) => {
    const next = clampLabelCopies(value);
    setCopies(next);
    setTyped(String(next));
  };
  const print = async () => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      await printShopLabel(size, data, copies, orgSettings);
      toast({ title: LABEL_PARTS_TEXTS.sent, description: LABEL_PARTS_TEXTS.sentBody(copies) });
    } catch (failure) {
      const message = directPrintErrorMessage(failure);
      setError(message);
      toast({ title: LABEL_PARTS_TEXTS.failed, description: message, variant: "destructive" });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="space-y-3" data-testid="label-print-panel">
      <label className="block text-sm font-medium" htmlFor="label-copies">
        {LABEL_PARTS_TEXTS.copies}
      </label>
      <div className="flex flex-wrap items-center gap-2">
        <Input
          id="label-copies"
          className="w-24"
          type="number"
          min={1}
          max={500}
          value={typed}
          onChange={(event) => {
            setTyped(event.target.value);
            const typedCount = typedCopies(event.target.value);
            if (typedCount !== null) setCopies(typedCount);
          }}
          onBlur={() => setTyped(String(copies))}
        />
        {LABEL_COPY_PRESETS.map((preset) => (
          <Button key={preset} type="button" size="sm" variant={copies === preset ? "default" : "outline"} aria-pressed={copies === preset} onClick={() => choose(preset)}>
            {preset}
          </Button>
        ))}
      </div>
      <div className="flex flex-wrap gap-2">
        <Button type="button" variant="outline" onClick={() => void downloadLabelSheetHtml(size, data, copies)}>
          {LABEL_PARTS_TEXTS.download(copies)}
        </Button>
        <Button type="button" disabled={busy} onClick={() => void print()} data-testid="label-print">
          {busy ? LABEL_PARTS_TEXTS.printing : LABEL_PARTS_TEXTS.print(copies)}
        </Button>
      </div>
      {error ? (
        <p role="alert" className="text-sm text-red-600">
          {error}
        </p>
      ) : null}
      <p className="text-xs text-neutral-500">{LABEL_PARTS_TEXTS.note}</p>
    </div>
  );
}

// ---------------------------------------------------------------------------

/** The label field choices of this device; every change is kept on the device at once. */
export function useLabelFieldSettings(): [BarcodeLabelSettings, (next: BarcodeLabelSettings) => void] {
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const [settings, setSettings] = useState(() => loadBarcodeLabelSettings(orgSettings));
  const change = useCallback((next: BarcodeLabelSettings) => {
    setSettings(next);
    saveDeviceBarcodeLabelSettings(next);
  }, []);
  return [settings, change];
}

interface FieldSettingsProps {
  size: LabelSize;
  settings: BarcodeLabelSettings;
  onChange: (next: BarcodeLabelSettings) => void;
  previewData?: ShopLabelData | null;
  allowShopDefault?: boolean;
}

/** "Label field settings": the fields of the current size, an optional preview and the shop default. */
export function LabelFieldSettingsPopover({ size, settings, onChange, previewData = null, allowShopDefault = false }: FieldSettingsProps) {
  const role = useAuthStore((state) => state.role);
  const { toast } = useToast();
  const [showPreview, setShowPreview] = useState(true);
  const [saving, setSaving] = useState(false);
  const options: readonly LabelFieldFlag[] = size === "full" ? FULL_LABEL_EDITOR_FIELDS : SMALL_LABEL_EDITOR_FIELDS;
  const fields = settings[size];
  const canSaveDefault = allowShopDefault && roleHasPermission(role, "org.manage");

  const toggle = (field: LabelFieldFlag, on: boolean) => onChange({ ...settings, [size]: { ...fields, [field]: on } });
  const saveDefault = async () => {
    setSaving(true);
    try {
      const record = await patchOrganization({ settings: { shop: { barcodeLabel: { small: settings.small, full: settings.full } } } });
      await applySavedOrganization(record);
      toast({ title: LABEL_PARTS_TEXTS.saved, description: LABEL_PARTS_TEXTS.savedBody });
    } catch (failure) {
      toast({ title: LABEL_PARTS_TEXTS.saveFailed, description: failure instanceof Error ? failure.message : undefined, variant: "destructive" });
    } finally {
      setSaving(false);
    }
  };

  return (
    <Popover>
      <PopoverTrigger asChild>
        <Button type="button" variant="outline" size="sm">
          <Settings2 aria-hidden /> {LABEL_PARTS_TEXTS.fieldSettings}
        </Button>
      </PopoverTrigger>
      <PopoverContent className="w-80 space-y-3" data-testid="label-field-settings">
        <p className="text-sm font-semibold">{LABEL_PARTS_TEXTS.fieldsTitle}</p>
        {previewData ? (
          <label className="flex items-center gap-2 text-sm">
            <Checkbox checked={showPreview} onCheckedChange={(value) => setShowPreview(value === true)} />
            {LABEL_PARTS_TEXTS.preview}
          </label>
        ) : null}
        {previewData && showPreview ? <LabelPreview size={size} data={{ ...previewData, fields }} /> : null}
        <div>
          <p className="text-sm font-medium">{size === "full" ? LABEL_PARTS_TEXTS.fullFields : LABEL_PARTS_TEXTS.smallFields}</p>
          <p className="text-xs text-neutral-500">{size === "full" ? LABEL_PARTS_TEXTS.chooseFull : LABEL_PARTS_TEXTS.chooseSmall}</p>
        </div>
        <div className="grid grid-cols-2 gap-1">
          {options.map((field) => (
            <label key={field} className="flex items-center gap-2 text-sm">
              <Checkbox checked={fields[field]} onCheckedChange={(value) => toggle(field, value === true)} aria-label={BARCODE_LABEL_FIELD_LABELS[field]} />
              {BARCODE_LABEL_FIELD_LABELS[field]}
            </label>
          ))}
        </div>
        <p className="text-xs text-neutral-500" data-testid="label-field-count">
          {ITEM_LABEL_TEXTS.fieldsEnabled(enabledFieldCount(fields, options), size)}
        </p>
        {canSaveDefault ? (
          <Button type="button" size="sm" disabled={saving} onClick={() => void saveDefault()}>
            {saving ? LABEL_PARTS_TEXTS.saving : LABEL_PARTS_TEXTS.saveDefault}
          </Button>
        ) : null}
      </PopoverContent>
    </Popover>
  );
}
