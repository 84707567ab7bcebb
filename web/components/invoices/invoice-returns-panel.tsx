"use client";
// The returns and exchanges made against one bill.
import { useQuery } from "@tanstack/react-query";

import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { RETURN_TEXTS as TEXTS, returnLineTexts, returnMoneyText, type ReturnListLine } from "@/lib/invoices/invoice-returns";
import { readReturnReceipt, returnTaxOf, type ReturnReceipt, type ReturnTax } from "@/lib/invoices/return-documents";
import { formatPaise, formatRupees } from "@/lib/money/money";
import type { JsonObject } from "@/lib/offline/store/local-db-types";
import { getLocalDb } from "@/lib/offline/store/local-db";
import { isLocalSyncHub } from "@/lib/offline/store/local-db-hub";
import { listLocalReturnsPage } from "@/lib/offline/writes/offline-returns";
import { useAuthStore } from "@/lib/session/auth-store";
import { DEFAULT_ORG_TIME_ZONE } from "@/lib/vocabulary/zoned-dates";

interface ReturnItem {
  id: string;
  returnNumber: string;
  type: "RETURN" | "EXCHANGE";
  createdAt: string;
  lines: ReturnListLine[];
  refundAmountPaise: string | number;
  additionalPaidPaise: string | number;
}

/** "Taxable value ₹437.50 · CGST ₹39.38 · SGST ₹39.37", or with IGST between states. */
function refundTaxText(tax: Pick<ReturnTax, "taxableRupees" | "cgstRupees" | "sgstRupees" | "igstRupees">): string {
  const heads: [string, number][] = [
    ["CGST", tax.cgstRupees],
    ["SGST", tax.sgstRupees],
    ["IGST", tax.igstRupees],
  ];
  const parts = [formatRupees(tax.taxableRupees), ...heads.filter(([, rupees]) => rupees > 0).map(([head, rupees]) => `${head} ${formatRupees(rupees)}`)];
  return TEXTS.refundTax(parts.join(" · "));
}

/** The return's day on the organisation's calendar, whatever zone the computer is set to. */
function dateText(iso: string, timeZone: string): string {
  const time = Date.parse(iso);
  return Number.isNaN(time) ? iso : new Intl.DateTimeFormat("en-IN", { dateStyle: "medium", timeZone }).format(time);
}

/**
 * The returns of this bill in the local store: on the desktop a return is
 * written locally first and reaches the server's list only once synced, so
 * the panel shows both. A synced one stays too: the pull that follows its push
 * replaces the local record with the server's copy (no longer pending) before
 * the server's return list need name it, and it must not drop off the bill in
 * between.
 */
async function localReturns(organizationId: string, saleId: string): Promise<ReturnItem[]> {
  if (!isLocalSyncHub()) return [];
  const records = await getLocalDb().readRows<Record<string, unknown>>("returns", organizationId, { by: "sale", saleId });
  const kept = records.filter((record) => typeof record === "object" && record !== null);
  return listLocalReturnsPage(kept, new Map(), { shopSaleId: saleId, limit: 100 }).items as unknown as ReturnItem[];
}

async function returnsOfBill(organizationId: string, saleId: string, askServer: boolean): Promise<ReturnItem[]> {
  const [server, local] = await Promise.all([
    askServer ? apiFetch<{ items?: ReturnItem[] }>(`/api/v1/shop/returns?shopSaleId=${encodeURIComponent(saleId)}`) : { items: [] },
    localReturns(organizationId, saleId).catch(() => []),
  ]);
  const serverItems = server.items ?? [];
  const known = new Set(serverItems.map((item) => item.id));
  return [...local.filter((item) => !known.has(item.id)), ...serverItems];
}

/**
 * Each return is shown whole here, on its bill: there is no page of its own
 * to go to. Its paper (credit note or exchange invoice) prints from here.
 *
 * `askServer` false: only returns made on this device can exist against the
 * bill (it is only here, or its push from this page has just taken it to the
 * server), and the local store holds those.
 */
export function InvoiceReturnsPanel({
  organizationId,
  saleId,
  askServer,
  sale = null,
  onPrint,
}: {
  organizationId: string;
  saleId: string;
  askServer: boolean;
  /** The bill the returns are against: a return's tax is its lines' share of this bill's tax. */
  sale?: JsonObject | null;
  /** Prints a return's paper (its credit note or exchange invoice). */
  onPrint?: (receipt: ReturnReceipt) => void;
}) {
  const returns = useQuery({
    queryKey: queryKeys.modules.shop.returns(organizationId, { sale: saleId, server: askServer }),
    queryFn: () => returnsOfBill(organizationId, saleId, askServer),
    enabled: Boolean(saleId),
  });
  const timeZone = useAuthStore((state) => state.timezone) || DEFAULT_ORG_TIME_ZONE;
  const items = returns.data ?? [];
  if (items.length === 0) return null;
  return (
    <Card data-testid="returns-panel">
      <CardHeader>
        <CardTitle>{TEXTS.panelTitle}</CardTitle>
      </CardHeader>
      <CardContent>
        <ul className="flex flex-col gap-2 text-sm">
          {items.map((item) => {
            const texts = returnLineTexts(item.lines ?? []);
            const receipt = readReturnReceipt(item);
            const tax = receipt && sale ? returnTaxOf(sale, receipt) : null;
            return (
              <li key={item.id} className="rounded-md border p-2">
                <div className="flex flex-wrap gap-2">
                  <span className="font-medium" data-testid="return-number">
                    {item.returnNumber}
                  </span>
                  <span>{item.type === "EXCHANGE" ? TEXTS.exchangeWord : TEXTS.returnWord}</span>
                  <span className="text-muted-foreground">{dateText(item.createdAt, timeZone)}</span>
                </div>
                <p>{texts.returned}</p>
                {texts.replacement ? <p>{texts.replacement}</p> : null}
                <p>{returnMoneyText(Number(item.refundAmountPaise) || 0, Number(item.additionalPaidPaise) || 0, (paise) => formatPaise(paise))}</p>
                {tax && tax.gstRupees > 0 ? (
                  <p data-testid="return-tax">
                    {TEXTS.creditNote(item.returnNumber)} · {refundTaxText(tax)}
                  </p>
                ) : null}
                {receipt?.exchangeSale ? (
                  <p data-testid="exchange-sale-tax">
                    {TEXTS.replacementSoldOn(receipt.exchangeSale.billNumber)}
                    {receipt.exchangeSale.gstRupees > 0 ? ` · ${refundTaxText(receipt.exchangeSale)}` : ""}
                  </p>
                ) : null}
                {receipt && onPrint ? (
                  <Button size="sm" variant="outline" className="mt-1" onClick={() => onPrint(receipt)}>
                    {TEXTS.printReceipt(receipt.type)}
                  </Button>
                ) : null}
              </li>
            );
          })}
        </ul>
      </CardContent>
    </Card>
  );
}
