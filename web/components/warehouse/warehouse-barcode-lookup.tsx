"use client";
// The top of the trace page: one scanned or typed code, and where it stands.
import { useState } from "react";

import { CameraScanButton } from "@/components/billing/camera-scan-button";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { FieldError } from "@/components/ui/field-error";
import { apiFetch } from "@/lib/api/api-client";
import { useAuthStore } from "@/lib/session/auth-store";
import {
  barcodeLookupSchema,
  formatTraceTime,
  lookupFailureText,
  lookupPath,
  lookupView,
  statusWords,
  orderStatusWords,
  TRACE_TEXTS as TEXTS,
  type BarcodeLookupResult,
} from "@/lib/warehouse/warehouse-trace";

import { ScanInput } from "./scan-input";

export function WarehouseBarcodeLookup({ suppliersOn }: { suppliersOn: boolean }) {
  const timeZone = useAuthStore((state) => state.timezone);
  const [value, setValue] = useState("");
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<BarcodeLookupResult | null>(null);
  const [error, setError] = useState<string | null>(null);

  async function lookUp(raw: string) {
    const code = raw.trim();
    if (code === "" || busy) return;
    setBusy(true);
    setError(null);
    try {
      const answer = await apiFetch<unknown>(lookupPath(code));
      setResult(barcodeLookupSchema.parse(answer ?? {}));
      setValue("");
    } catch (failure) {
      setResult(null);
      setError(lookupFailureText(failure));
    } finally {
      setBusy(false);
    }
  }

  const view = result ? lookupView(result, suppliersOn) : null;

  return (
    <Card data-testid="barcode-lookup">
      <CardHeader>
        <CardTitle>{TEXTS.lookupTitle}</CardTitle>
        <CardDescription>{TEXTS.lookupHint}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <div className="flex gap-2">
          <ScanInput value={value} onChange={setValue} onSubmit={lookUp} placeholder={TEXTS.lookupPlaceholder} disabled={busy} className="flex-1" />
          <CameraScanButton onCode={(code) => void lookUp(code)} showLabel={false} />
          <Button type="button" onClick={() => void lookUp(value)} disabled={busy || value.trim() === ""}>
            {TEXTS.lookupButton}
          </Button>
        </div>
        <FieldError text={error} />
        {result && view ? (
          <div className="flex flex-col gap-3 text-sm" data-testid="lookup-result">
            {view.known ? (
              <div className="grid gap-3 sm:grid-cols-2">
                <div className="rounded-md border p-3">
                  <div className="text-xs text-neutral-500">{TEXTS.product}</div>
                  <div className="font-medium">{view.productName}</div>
                </div>
                {view.supplierName ? (
                  <div className="rounded-md border p-3">
                    <div className="text-xs text-neutral-500">{TEXTS.supplier}</div>
                    <div className="font-medium">{view.supplierName}</div>
                  </div>
                ) : null}
              </div>
            ) : null}
            <p className="text-neutral-600 dark:text-neutral-400">{view.kindLine}</p>
            {result.bundle ? (
              <div>
                <div className="text-xs text-neutral-500">{TEXTS.bundle}</div>
                <div className="font-mono">{result.bundle.bundleCode}</div>
                <div>{view.bundleLine}</div>
              </div>
            ) : null}
            {result.carton ? (
              <div>
                <div className="text-xs text-neutral-500">{TEXTS.packaging}</div>
                <div className="font-mono" data-testid="lookup-packaging">
                  {result.carton.code ?? TEXTS.dash}
                </div>
                <div>{statusWords(result.carton.status) || TEXTS.dash}</div>
              </div>
            ) : null}
            {result.receiveUnit ? (
              <div>
                <div>{TEXTS.receivingLabel(result.receiveUnit.barcode ?? TEXTS.dash, statusWords(result.receiveUnit.status) || TEXTS.dash)}</div>
                <div>{TEXTS.printed(formatTraceTime(result.receiveUnit.printedAt, timeZone))}</div>
              </div>
            ) : null}
            {result.order ? (
              <p data-testid="lookup-slip">
                {TEXTS.partySlip}{" "}
                {result.order.id ? (
                  <AppLink href={`/wholesale/orders/${encodeURIComponent(result.order.id)}`} className="underline">
                    {result.order.orderNumber ?? TEXTS.dash}
                  </AppLink>
                ) : (
                  (result.order.orderNumber ?? TEXTS.dash)
                )}{" "}
                · {result.order.partyName ?? TEXTS.dash} · {orderStatusWords(result.order.status) || TEXTS.dash}
              </p>
            ) : null}
            {result.history.length > 0 ? (
              <div>
                <div className="mb-1 font-medium">{TEXTS.timeline}</div>
                <ol className="flex flex-col gap-1" data-testid="lookup-timeline">
                  {result.history.map((entry, index) => (
                    <li key={`${entry.at ?? ""}-${index}`}>
                      {formatTraceTime(entry.at, timeZone)} · {entry.what} · {entry.who || TEXTS.dash}
                    </li>
                  ))}
                </ol>
              </div>
            ) : null}
          </div>
        ) : null}
      </CardContent>
    </Card>
  );
}
