"use client";
// The exchange's start: find the original bill (number as prefix and
// sequence, or the receipt's barcode typed or read by the camera), then
// choose what comes back from it within what it still has returnable.
import { useEffect, useMemo, useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { apiFetch } from "@/lib/api/api-client";
import { ApiClientError } from "@/lib/api/api-errors";
import {
  EXCHANGE_TEXTS,
  type ExchangeSale,
  type ReturnableLine,
  billNumberPrefix,
  clampQtyBack,
  exchangeBillNumber,
  exchangeValueRupees,
  parseExchangeSale,
  parseReturnableLines,
  returnableAfterCart,
  returnablePath,
  saleLookupPath,
  scannedBillBarcode,
  sequenceFieldText,
  sequencePlaceholder,
} from "@/lib/billing/exchange-start";
import type { CartLine } from "@/lib/billing/cart";
import { formatQty } from "@/lib/money/money";

import { CameraScanButton } from "./camera-scan-button";

export interface ExchangeDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The next bill number the counter previews; its prefix starts the bill number field. */
  nextBillNumber: string | null;
  money: (rupees: number) => string;
  /** The bill's lines: what they already take back from the found bill is not offered again. */
  cart: readonly CartLine[];
  onAdd: (sale: ExchangeSale, lines: ReturnableLine[], chosen: ReadonlyMap<string, number>) => void;
  /** A bill's barcode scanned at the counter, which the dialog opens finding. */
  scannedBarcode?: string | null;
}

function failureText(error: unknown): string {
  return error instanceof ApiClientError && error.message.trim() !== "" ? error.message : EXCHANGE_TEXTS.billNotFound;
}

export function ExchangeDialog({ open, onOpenChange, nextBillNumber, money, cart, onAdd, scannedBarcode = null }: ExchangeDialogProps) {
  const [prefix, setPrefix] = useState("");
  const [sequence, setSequence] = useState("");
  const [barcode, setBarcode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [found, setFound] = useState<{ sale: ExchangeSale; lines: ReturnableLine[] } | null>(null);
  const [qtyTexts, setQtyTexts] = useState<Record<string, string>>({});
  const barcodeInput = useRef<HTMLInputElement>(null);
  const live = useRef(0);

  const [prefixTyped, setPrefixTyped] = useState(false);

  useEffect(() => {
    if (!open) return;
    live.current += 1;
    setPrefixTyped(false);
    setSequence("");
    setBarcode("");
    setError(null);
    setBusy(false);
    setFound(null);
    setQtyTexts({});
    if (scannedBarcode) {
      setBarcode(scannedBarcode);
      void find(scannedBarcode);
    }
    // Once per opening: the barcode it opened with is found then.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);
  // The next bill number may arrive after the dialog opened; what the cashier typed is kept.
  useEffect(() => {
    if (open && !prefixTyped) setPrefix(billNumberPrefix(nextBillNumber));
  }, [open, prefixTyped, nextBillNumber]);

  const find = async (typedBarcode?: string) => {
    const text = (typedBarcode ?? barcode).trim() || exchangeBillNumber(prefix, sequence);
    if (text === "") {
      setError(EXCHANGE_TEXTS.enterBillNumber);
      return;
    }
    const ask = ++live.current;
    setBusy(true);
    setError(null);
    try {
      const sale = parseExchangeSale(await apiFetch<unknown>(saleLookupPath(text)));
      if (!sale) throw new Error(EXCHANGE_TEXTS.billNotFound);
      const lines = returnableAfterCart(parseReturnableLines(await apiFetch<unknown>(returnablePath(sale.id))), cart, sale.id);
      if (ask !== live.current) return;
      setFound({ sale, lines });
      setQtyTexts({});
    } catch (failure) {
      if (ask === live.current) setError(failureText(failure));
    } finally {
      if (ask === live.current) setBusy(false);
    }
  };

  const chosen = useMemo(() => {
    const map = new Map<string, number>();
    for (const line of found?.lines ?? []) {
      const qty = clampQtyBack(qtyTexts[line.lineKey] ?? "", line);
      if (qty > 0) map.set(line.lineKey, qty);
    }
    return map;
  }, [found, qtyTexts]);
  const value = found ? exchangeValueRupees(found.lines, chosen) : 0;

  const typeQty = (line: ReturnableLine, typed: string) => {
    const number = Number(typed);
    // More than the line has left is brought down to what it has left.
    const text = Number.isFinite(number) && number > line.remainingQty ? formatQty(line.remainingQty) : typed;
    setQtyTexts((current) => ({ ...current, [line.lineKey]: text }));
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent data-testid="exchange-dialog">
        {!found ? (
          <>
            <DialogHeader>
              <DialogTitle>{EXCHANGE_TEXTS.exchange}</DialogTitle>
              <DialogDescription>{EXCHANGE_TEXTS.findOriginal}</DialogDescription>
            </DialogHeader>
            <form
              className="flex flex-col gap-2"
              onSubmit={(event) => {
                event.preventDefault();
                void find();
              }}
            >
              <div className="flex gap-2">
                <Input
                  aria-label={EXCHANGE_TEXTS.prefix}
                  className="w-40"
                  value={prefix}
                  onChange={(event) => {
                    const scanned = scannedBillBarcode(event.target.value);
                    if (scanned) {
                      // The digits the scan typed before its twelfth go too: the field keeps its prefix.
                      setBarcode(scanned);
                      setPrefix(event.target.value.replace(/\d{12}\s*$/, "").toUpperCase());
                      return;
                    }
                    setPrefixTyped(true);
                    setPrefix(event.target.value.toUpperCase());
                  }}
                />
                <Input
                  aria-label={EXCHANGE_TEXTS.sequence}
                  inputMode="numeric"
                  placeholder={sequencePlaceholder(nextBillNumber)}
                  value={sequence}
                  onChange={(event) => {
                    const scanned = scannedBillBarcode(event.target.value);
                    if (scanned) {
                      setBarcode(scanned);
                      setSequence("");
                    } else setSequence(sequenceFieldText(event.target.value));
                  }}
                />
              </div>
              <div className="flex gap-2">
                <Input ref={barcodeInput} aria-label={EXCHANGE_TEXTS.receiptBarcode} placeholder={EXCHANGE_TEXTS.receiptBarcode} value={barcode} onChange={(event) => setBarcode(event.target.value)} />
                <CameraScanButton
                  scanInput={barcodeInput}
                  onCode={(code) => {
                    setBarcode(code);
                    void find(code);
                  }}
                />
              </div>
              {error ? (
                <p role="alert" className="text-sm text-destructive" data-testid="exchange-error">
                  {error}
                </p>
              ) : null}
              <DialogFooter>
                <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
                  {EXCHANGE_TEXTS.close}
                </Button>
                <Button type="submit" disabled={busy}>
                  {EXCHANGE_TEXTS.find}
                </Button>
              </DialogFooter>
            </form>
          </>
        ) : (
          <>
            <DialogHeader>
              <DialogTitle>{EXCHANGE_TEXTS.itemsReturned}</DialogTitle>
              <DialogDescription>{found.sale.billNumber}</DialogDescription>
            </DialogHeader>
            {found.lines.every((line) => line.remainingQty <= 0) ? <p className="text-sm">{EXCHANGE_TEXTS.nothingReturnable}</p> : null}
            <ul className="flex flex-col gap-2">
              {found.lines.map((line) => (
                <li key={line.lineKey} className="flex flex-col gap-1 rounded border p-2 text-sm" data-testid="exchange-line">
                  <span className="font-medium">{line.productName}</span>
                  <span className="text-muted-foreground text-xs">
                    {EXCHANGE_TEXTS.sold(formatQty(line.originalQty), money(line.unitPriceRupees))}
                    {line.returnedQty > 0 ? ` · ${EXCHANGE_TEXTS.alreadyReturned(formatQty(line.returnedQty))}` : ""}
                    {` · ${EXCHANGE_TEXTS.returnable(formatQty(line.remainingQty))}`}
                  </span>
                  <div className="flex items-center gap-2">
                    <Input
                      aria-label={`${EXCHANGE_TEXTS.qtyBack} ${line.productName}`}
                      placeholder={EXCHANGE_TEXTS.qtyBack}
                      className="w-24"
                      inputMode="decimal"
                      disabled={line.remainingQty <= 0}
                      value={qtyTexts[line.lineKey] ?? ""}
                      onChange={(event) => typeQty(line, event.target.value)}
                    />
                    <Button type="button" size="sm" variant="outline" disabled={line.remainingQty <= 0} onClick={() => typeQty(line, formatQty(line.remainingQty))}>
                      {EXCHANGE_TEXTS.all}
                    </Button>
                  </div>
                </li>
              ))}
            </ul>
            <p className="text-sm font-medium" data-testid="exchange-value">
              {EXCHANGE_TEXTS.onThisBill(money(value))}
            </p>
            <DialogFooter>
              <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
                {EXCHANGE_TEXTS.close}
              </Button>
              <Button
                type="button"
                disabled={chosen.size === 0}
                onClick={() => {
                  onAdd(found.sale, found.lines, chosen);
                  onOpenChange(false);
                }}
              >
                {EXCHANGE_TEXTS.addToInvoice}
              </Button>
            </DialogFooter>
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}
