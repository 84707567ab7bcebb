"use client";

import type { CSSProperties } from "react";

import { ShopBarcode } from "@/components/printing/shop-barcode";
import {
  RECEIPT_CUSTOMER_LABEL,
  type ReceiptDocument,
  type ReceiptLineItem,
  type ReceiptTotalRow,
} from "@/lib/invoices/receipt-document";
import { receiptColumnPercents } from "@/lib/invoices/receipt-columns";
import { qrCodeSvg } from "@/lib/printing/code-svg";
import { receiptColumns } from "@/lib/printing/print-layout";
import { INVOICE_BARCODE_CLASS_48, INVOICE_BARCODE_CLASS_50 } from "@/lib/printing/barcode-svg";

const RECEIPT_VIEW_TEXTS = {
  duplicateCopy: "Duplicate copy",
  gstin: (gstin: string) => `GSTIN ${gstin}`,
  numberLine: (label: string, number: string) => `${label} ${number}`,
  againstBill: (number: string) => `Against bill #${number}`,
  memberBadge: "MEM",
  item: "Item",
  qty: "Qty",
  rate: "Rate",
  gstPercent: "GST%",
  amount: "Amount",
  noRate: "—",
  hsn: (code: string) => `HSN ${code}`,
  returnTitle: "Return",
  totalQty: (qty: string) => `Total qty: ${qty}`,
  itemQty: (qty: string) => `Item qty: ${qty}`,
  cashReceived: "Cash received",
  irnQr: "IRN QR",
  scanForBill: "Scan for bill reference",
} as const;

/** The layout's column widths in percent: item, qty, rate, GST%, amount. */
function baseColumnWidths(compact: boolean, withGst: boolean, withPricing: boolean): number[] {
  if (!withPricing) return [75, 25];
  if (withGst) return compact ? [30, 10, 18, 12, 20] : [36, 10, 16, 10, 18];
  return compact ? [36, 10, 26, 26] : [44, 10, 22, 22];
}

/** The layout's widths, a number column widened to its widest value at the roll's text columns. */
function columnWidths(doc: ReceiptDocument, withGst: boolean): number[] {
  const base = baseColumnWidths(doc.layout.compact, withGst, doc.showPricingColumns);
  if (!doc.layout.compact) return base;
  const T = RECEIPT_VIEW_TEXTS;
  const cells: string[][] = [[T.item], [T.qty, ...doc.lineItems.map((item) => item.qty)]];
  if (doc.showPricingColumns) {
    cells.push([T.rate, ...doc.lineItems.map((item) => item.rate)]);
    if (withGst) cells.push([T.gstPercent, ...doc.lineItems.map((item) => item.gstRatePercent ?? T.noRate)]);
    cells.push([T.amount, ...doc.lineItems.map((item) => item.amount)]);
  }
  return receiptColumnPercents(base, cells, receiptColumns(doc.layout.paper));
}

function memberName(value: string): string {
  const parts = value.split(" · ");
  return parts[parts.length - 1] ?? value;
}

function ItemCell({ item }: { item: ReceiptLineItem }) {
  return (
    <td className="py-0.5 pr-1 align-top">
      <div className="font-medium">{item.name}</div>
      {item.hsnSac ? <div className="text-[0.85em]">{RECEIPT_VIEW_TEXTS.hsn(item.hsnSac)}</div> : null}
      {item.subtitle ? <div className="text-[0.85em]">{item.subtitle}</div> : null}
      {item.discountHint ? <div className="text-[0.85em] text-green-700">{item.discountHint}</div> : null}
    </td>
  );
}

function TotalRows({ rows }: { rows: readonly ReceiptTotalRow[] }) {
  return (
    <table className="w-full">
      <tbody>
        {rows.map((row, index) => (
          <tr
            key={`${row.label}-${index}`}
            className={row.bold ? "font-bold" : undefined}
            style={row.tone === "discount" ? { color: "#15803d" } : row.tone === "muted" ? { color: "#6b7280" } : undefined}
          >
            <td className="py-0.5">{row.label}</td>
            <td className="py-0.5 text-right">{row.value}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function QrCode({ text, sizePx }: { text: string; sizePx: number }) {
  const svg = qrCodeSvg(text, sizePx);
  if (!svg) return null;
  // The markup is generated here from the code's modules; no record text is placed in it.
  return <div style={{ width: sizePx, height: sizePx }} dangerouslySetInnerHTML={{ __html: svg }} />;
}

export interface ReceiptViewProps {
  doc: ReceiptDocument;
  barcodeHeight?: number;
}

/** The receipt as it prints: the thermal raster captures exactly this. */
export function ReceiptView({ doc, barcodeHeight }: ReceiptViewProps) {
  const compact = doc.layout.compact;
  const withGst = doc.lineItems.some((item) => item.gstRatePercent !== undefined);
  const widths = columnWidths(doc, withGst);
  const rootStyle: CSSProperties = compact
    ? { fontSize: 12, paddingLeft: `${doc.layout.safeInsetMm}mm`, paddingRight: `${doc.layout.safeInsetMm}mm` }
    : { maxWidth: "210mm", margin: "0 auto" };
  // A retail bill's label is "NO.", so its line reads "NO. <number>" like the others.
  const numberLine = doc.headerBillNumber
    ? RECEIPT_VIEW_TEXTS.numberLine(doc.documentNumberLabel, doc.headerBillNumber)
    : null;

  return (
    <div className="bg-white text-black" style={rootStyle}>
      <header className="text-center">
        {doc.showLogo && doc.logoUrl ? (
          <img src={doc.logoUrl} alt="" style={{ maxWidth: 160, maxHeight: 48, margin: "0 auto" }} />
        ) : null}
        <div className="font-bold uppercase">{doc.displayName}</div>
        <div>{doc.documentTitle}</div>
        {doc.duplicateCopy ? <div>{RECEIPT_VIEW_TEXTS.duplicateCopy}</div> : null}
        {doc.gstin ? <div>{RECEIPT_VIEW_TEXTS.gstin(doc.gstin)}</div> : null}
        {doc.address ? <div style={{ whiteSpace: "pre-line" }}>{doc.address}</div> : null}
        {doc.contactLine ? <div>{doc.contactLine}</div> : null}
        {numberLine ? <div className="font-semibold">{numberLine}</div> : null}
        {doc.originalBillNumber ? <div>{RECEIPT_VIEW_TEXTS.againstBill(doc.originalBillNumber)}</div> : null}
      </header>

      <table className="mt-1 w-full">
        <tbody>
          {doc.metaRows.map((row) => (
            <tr key={row.label}>
              <td className="pr-2">{row.label}</td>
              <td className="text-right">
                {row.label === RECEIPT_CUSTOMER_LABEL && doc.customerIsMember ? (
                  <>
                    <span className="mr-1 rounded border px-1 text-[0.8em]">{RECEIPT_VIEW_TEXTS.memberBadge}</span>
                    {memberName(row.value)}
                  </>
                ) : (
                  row.value
                )}
              </td>
            </tr>
          ))}
        </tbody>
      </table>

      <table className="mt-1 w-full" style={{ tableLayout: "fixed" }}>
        <colgroup>
          {widths.map((width, index) => (
            <col key={index} style={{ width: `${width}%` }} />
          ))}
        </colgroup>
        <thead>
          <tr className="border-b border-black">
            <th className="text-left">{RECEIPT_VIEW_TEXTS.item}</th>
            <th className="text-right">{RECEIPT_VIEW_TEXTS.qty}</th>
            {doc.showPricingColumns ? <th className="text-right">{RECEIPT_VIEW_TEXTS.rate}</th> : null}
            {doc.showPricingColumns && withGst ? <th className="text-right">{RECEIPT_VIEW_TEXTS.gstPercent}</th> : null}
            {doc.showPricingColumns ? <th className="text-right">{RECEIPT_VIEW_TEXTS.amount}</th> : null}
          </tr>
        </thead>
        <tbody>
          {doc.lineItems.map((item, index) => (
            <tr key={index}>
              <ItemCell item={item} />
              <td className="whitespace-nowrap text-right align-top">{item.qty}</td>
              {doc.showPricingColumns ? <td className="whitespace-nowrap text-right align-top">{item.rate}</td> : null}
              {doc.showPricingColumns && withGst ? (
                <td className="whitespace-nowrap text-right align-top">{item.gstRatePercent ?? RECEIPT_VIEW_TEXTS.noRate}</td>
              ) : null}
              {doc.showPricingColumns ? <td className="whitespace-nowrap text-right align-top">{item.amount}</td> : null}
            </tr>
          ))}
        </tbody>
      </table>

      {doc.documentKind === "EXCHANGE_INVOICE" && doc.replacementItems.length > 0 ? (
        <table className="mt-1 w-full" style={{ tableLayout: "fixed" }}>
          <colgroup>
            {[44, 12, 22, 22].map((width, index) => (
              <col key={index} style={{ width: `${width}%` }} />
            ))}
          </colgroup>
          <thead>
            <tr>
              <th className="text-left" colSpan={4}>
                {RECEIPT_VIEW_TEXTS.returnTitle}
              </th>
            </tr>
            <tr className="border-b border-black">
              <th className="text-left">{RECEIPT_VIEW_TEXTS.item}</th>
              <th className="text-right">{RECEIPT_VIEW_TEXTS.qty}</th>
              <th className="text-right">{RECEIPT_VIEW_TEXTS.rate}</th>
              <th className="text-right">{RECEIPT_VIEW_TEXTS.amount}</th>
            </tr>
          </thead>
          <tbody>
            {doc.replacementItems.map((item, index) => (
              <tr key={index}>
                <ItemCell item={item} />
                <td className="whitespace-nowrap text-right align-top">{item.qty}</td>
                <td className="whitespace-nowrap text-right align-top">{item.rate}</td>
                <td className="whitespace-nowrap text-right align-top">{item.amount}</td>
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <td colSpan={4}>{RECEIPT_VIEW_TEXTS.totalQty(doc.replacementTotalQty)}</td>
            </tr>
          </tfoot>
        </table>
      ) : null}

      <div className="mt-1 border-t border-black pt-1">
        {doc.returnBlock ? (
          <TotalRows rows={doc.returnBlock} />
        ) : (
          <div className="flex gap-2">
            <div className="shrink-0">
              {/* The same padding as the totals' rows, so "Item qty" sits on the line of the first total. */}
              {doc.itemQtyLabel ? <div className="py-0.5">{RECEIPT_VIEW_TEXTS.itemQty(doc.itemQtyLabel)}</div> : null}
              {doc.upiQr ? (
                <div className="mt-1" data-receipt-upi="">
                  <div className="text-[0.85em]">{doc.upiQr.label}</div>
                  <QrCode text={doc.upiQr.uri} sizePx={doc.upiQr.sizePx} />
                </div>
              ) : null}
            </div>
            <div className="grow">
              <TotalRows rows={doc.totals} />
            </div>
          </div>
        )}
        {doc.cashTender ? (
          <TotalRows
            rows={[
              { label: RECEIPT_VIEW_TEXTS.cashReceived, value: doc.cashTender.received },
              { label: doc.cashTender.changeLabel, value: doc.cashTender.change, bold: true },
            ]}
          />
        ) : null}
      </div>

      <p className="mt-1 text-center text-[0.85em]">{doc.termsText}</p>
      {doc.irnQr ? (
        <div className="mt-1 flex flex-col items-center">
          <div>{RECEIPT_VIEW_TEXTS.irnQr}</div>
          <QrCode text={doc.irnQr.value} sizePx={96} />
          {doc.irnQr.irn ? <div className="break-all text-[0.75em]">{doc.irnQr.irn}</div> : null}
        </div>
      ) : null}
      {doc.barcode ? (
        <div
          className={`mt-1 flex flex-col items-center ${compact ? INVOICE_BARCODE_CLASS_48 : INVOICE_BARCODE_CLASS_50}`}
          data-receipt-barcode=""
        >
          <ShopBarcode
            value={doc.barcode.value}
            height={barcodeHeight ?? doc.barcode.heightPx}
            barWidth={compact ? 2 : 1.85}
            showText={false}
          />
          <div>{doc.barcode.value}</div>
          <div>{doc.barcode.displayNumber}</div>
          <div className="text-[0.85em]">{RECEIPT_VIEW_TEXTS.scanForBill}</div>
        </div>
      ) : null}
      {doc.footerText ? <p className="mt-1 text-center">{doc.footerText}</p> : null}
    </div>
  );
}
