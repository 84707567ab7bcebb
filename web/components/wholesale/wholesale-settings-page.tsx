"use client";

// "Wholesale invoice": the wholesale bill's paper and columns, the packaging
// barcode encoding and the stock issue trigger. The two records are saved
// apart, and the page says which of them was stored when one is refused.
import { useEffect, useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { WholesaleColumnsEditor } from "@/components/settings/wholesale-columns-editor";
import { Button } from "@/components/ui/button";
import { Card, CardContent } from "@/components/ui/card";
import { PageContainer } from "@/components/ui/page-container";
import { PageHeader } from "@/components/ui/page-header";
import { apiFetch } from "@/lib/api/api-client";
import { wholesaleColumnsPatchBody } from "@/lib/settings/settings-client";
import {
  normalizeWholesaleInvoiceSettings,
  wholesaleInvoiceColumnsForEditor,
  type WholesaleInvoiceColumn,
  type WholesaleInvoiceSettings,
} from "@/lib/settings/shop-settings";
import {
  halvesToSend,
  NOTHING_STORED,
  operationsSettingsOf,
  saveReportOf,
  STOCK_ISSUE_TRIGGER_OPTIONS,
  WHOLESALE_SETTINGS_PATHS,
  WHOLESALE_SETTINGS_TEXTS as TEXTS,
  type BarcodeIdentity,
  type HalfBodies,
  type HalfResult,
  type SettingsHalf,
  type StockIssueTrigger,
  type StoredHalves,
  type WholesaleOperationsSettings,
} from "@/lib/wholesale/wholesale-settings";

import { PackagingBarcodeIdentityPicker } from "./packaging-barcode-identity-picker";

type WholesalePaper = "A4" | "A4_HALF";

function recordField(answer: unknown, key: string): unknown {
  return typeof answer === "object" && answer !== null ? (answer as Record<string, unknown>)[key] : undefined;
}

export function WholesaleSettingsPage() {
  const { toast } = useToast();
  const [loaded, setLoaded] = useState(false);
  const [invoice, setInvoice] = useState<WholesaleInvoiceSettings>({});
  const [operations, setOperations] = useState<WholesaleOperationsSettings>(operationsSettingsOf(null));
  const [paperSize, setPaperSize] = useState<WholesalePaper>("A4");
  const [columns, setColumns] = useState<WholesaleInvoiceColumn[]>(wholesaleInvoiceColumnsForEditor({}));
  const [identity, setIdentity] = useState<BarcodeIdentity>("part_pack");
  const [trigger, setTrigger] = useState<StockIssueTrigger>("manual");
  const [stored, setStored] = useState<StoredHalves>(NOTHING_STORED);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let live = true;
    void Promise.allSettled([apiFetch<unknown>(WHOLESALE_SETTINGS_PATHS.invoice), apiFetch<unknown>(WHOLESALE_SETTINGS_PATHS.operations)]).then(
      ([invoiceAnswer, operationsAnswer]) => {
        if (!live) return;
        // Each read that fails leaves its defaults.
        if (invoiceAnswer.status === "fulfilled") {
          const settings = normalizeWholesaleInvoiceSettings(recordField(invoiceAnswer.value, "invoice"));
          setInvoice(settings);
          setPaperSize(settings.paperSize === "A4_HALF" ? "A4_HALF" : "A4");
          setColumns(wholesaleInvoiceColumnsForEditor(settings));
        }
        if (operationsAnswer.status === "fulfilled") {
          const settings = operationsSettingsOf(recordField(operationsAnswer.value, "operations"));
          setOperations(settings);
          setIdentity(settings.barcodeIdentity);
          setTrigger(settings.stockIssueTrigger);
        }
        setLoaded(true);
      },
    );
    return () => {
      live = false;
    };
  }, []);

  async function save() {
    if (saving) return;
    const bodies: HalfBodies = {
      invoice: { ...invoice, paperSize, ...wholesaleColumnsPatchBody(columns) },
      operations: { barcodeIdentity: identity, stockIssueTrigger: trigger },
    };
    const halves = halvesToSend(bodies, stored);
    setSaving(true);
    const paths: Record<SettingsHalf, string> = { invoice: WHOLESALE_SETTINGS_PATHS.invoice, operations: WHOLESALE_SETTINGS_PATHS.operations };
    const settled = await Promise.all(
      halves.map(async (half): Promise<[SettingsHalf, HalfResult]> => {
        try {
          await apiFetch(paths[half], { method: "PATCH", body: JSON.stringify(bodies[half]) });
          return [half, { ok: true }];
        } catch (error) {
          return [half, { ok: false, message: error instanceof Error && error.message ? error.message : TEXTS.saveFailed }];
        }
      }),
    );
    setSaving(false);
    const report = saveReportOf(bodies, stored, Object.fromEntries(settled));
    setStored(report.stored);
    if (settled.some(([half, result]) => half === "operations" && result.ok)) {
      setOperations({ ...operations, barcodeIdentity: identity, stockIssueTrigger: trigger });
    }
    toast({ title: report.message, variant: report.tone === "success" ? "success" : "destructive" });
  }

  return (
    <PageContainer>
      <PageHeader title={TEXTS.title} description={TEXTS.intro} />
      {!loaded ? <p className="text-sm text-neutral-500">{TEXTS.loading}</p> : null}
      <div className="flex flex-col gap-4">
        <Card>
          <CardContent className="pt-6">
            <fieldset className="flex flex-col gap-2">
              <legend className="text-sm font-semibold">{TEXTS.paperSize}</legend>
              {(
                [
                  ["A4", TEXTS.paperA4],
                  ["A4_HALF", TEXTS.paperHalf],
                ] as const
              ).map(([value, label]) => (
                <label key={value} className="flex items-center gap-2 text-sm">
                  <input type="radio" name="wholesale-paper" value={value} checked={paperSize === value} onChange={() => setPaperSize(value)} />
                  {label}
                </label>
              ))}
            </fieldset>
          </CardContent>
        </Card>
        <WholesaleColumnsEditor columns={columns} onApply={setColumns} />
        <Card>
          <CardContent className="pt-6">
            <PackagingBarcodeIdentityPicker value={identity} onChange={setIdentity} />
          </CardContent>
        </Card>
        <Card>
          <CardContent className="pt-6">
            <fieldset className="flex flex-col gap-2">
              <legend className="text-sm font-semibold">{TEXTS.triggerTitle}</legend>
              <p className="text-xs text-neutral-600 dark:text-neutral-400">{TEXTS.triggerHint}</p>
              {STOCK_ISSUE_TRIGGER_OPTIONS.map((option) => (
                <label key={option.value} className="flex items-center gap-2 text-sm">
                  <input type="radio" name="stock-issue-trigger" value={option.value} checked={trigger === option.value} onChange={() => setTrigger(option.value)} />
                  {option.label}
                </label>
              ))}
            </fieldset>
          </CardContent>
        </Card>
        <div>
          <Button type="button" onClick={() => void save()} disabled={saving || !loaded}>
            {saving ? TEXTS.saving : TEXTS.save}
          </Button>
        </div>
      </div>
    </PageContainer>
  );
}
