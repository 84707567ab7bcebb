"use client";
// One saved bill ("invoices/<id>", "invoices/retail/<id>"), shown exactly as
// it prints, with what the server allows the user to do with it: a PDF, a
// spreadsheet, the chat app, a duplicate reprint, returns and exchanges, a
// staff correction, editing and a permanent delete.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { lazy, Suspense, useEffect, useMemo, useState } from "react";

import { InvoiceChatAction } from "@/components/invoices/invoice-chat-action";
import { FullSizePreviewButton } from "@/components/invoices/full-size-preview";
import { invoicePreviewChoice } from "@/components/invoices/invoice-preview";
import { loadReceiptPrint } from "@/components/invoices/receipt-print-loader";
import { useInvoicePrint } from "@/components/invoices/use-invoice-print";
import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { useRetailBillAccess } from "@/hooks/use-dev-mode";
import { useInvoiceSettings } from "@/hooks/use-invoice-settings";
import { useOpenedOnce } from "@/hooks/use-opened-once";
import { useRouteRecordId } from "@/hooks/use-route-record-id";
import { useShopAccess } from "@/hooks/use-shop-access";
import { apiFetch } from "@/lib/api/api-client";
import type { SaleDetailAnswer } from "@/lib/contract/local-routes-contract";
import { queryKeys } from "@/lib/api/query-keys";
import { invoiceDocFromSale, paymentMethodText } from "@/lib/invoices/invoice-doc";
import { returnReceiptDoc, type ReturnReceipt } from "@/lib/invoices/return-documents";
import {
  billLabel,
  billTimeText,
  bulkDeleteOutcome,
  COURIER_CARD_TITLE,
  courierRows,
  customerCellText,
  INVOICE_PAGE_TEXTS as TEXTS,
  invoiceApiBase,
  invoicePagePath,
  invoiceRecordPath,
  newBillPagePath,
  billServerReads,
  isBillOnServer,
  paymentStatusBadge,
  type InvoicePageKind,
} from "@/lib/invoices/invoice-history-rules";
import { formatInvoiceMoney, formatPaise, formatQty } from "@/lib/money/money";
import { useAuthStore } from "@/lib/session/auth-store";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { savedFileLine, saveOrShareFile } from "@/lib/shell/save-file";

import { errorText, TypedDeleteDialog, useGoTo, useInvoicePageKind } from "./invoice-pages-common";
import { InvoiceReturnsPanel } from "./invoice-returns-panel";
import { refreshInvoiceLists } from "./pending-invoice-deletes";
import { BillPaper } from "./bill-paper";
import { SalesStaffCard } from "./sales-staff-card";

type BillRecord = Record<string, unknown> & {
  id?: string;
  paymentStatus?: string;
  paidAmountPaise?: string | number | null;
  canEditInvoice?: boolean;
  editBlockedReason?: string | null;
  canDeletePermanently?: boolean;
  canReassignStaff?: boolean;
  staffCorrection?: { correctedAt?: string } | null;
  salesBoyName?: string | null;
};

/**
 * The return and exchange dialog (its item picker and the return's steps)
 * comes with the first press of "Return": every Save & print opens this page
 * as a new document, and most bills are never returned.
 */
const InvoiceReturnDialog = lazy(() => import("./invoice-return-dialog").then((module) => ({ default: module.InvoiceReturnDialog })));

function recordOf(answer: SaleDetailAnswer): BillRecord {
  return answer.sale as BillRecord;
}


function BillView({ pathKind }: { pathKind: InvoicePageKind }) {
  const id = useRouteRecordId("id");
  const goTo = useGoTo();
  const { shopPath } = useShopBranchKey();
  const { toast } = useToast();
  const queryClient = useQueryClient();
  const access = useShopAccess();
  const retail = useRetailBillAccess();
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const timeZone = useAuthStore((state) => state.timezone);
  const orgName = useAuthStore((state) => state.activeOrganizationName) ?? "";
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const userName = useAuthStore((state) => state.user?.name ?? null);
  const [duplicate, setDuplicate] = useState(false);
  const [busy, setBusy] = useState<string | null>(null);
  const [deleting, setDeleting] = useState(false);
  const [returning, setReturning] = useState(false);
  const returnAsked = useOpenedOnce(returning);

  const isNew = id === "new";
  const retailBlocked = pathKind === "RETAIL" && retail.ready && !retail.canAccess;
  useEffect(() => {
    if (isNew) goTo(shopPath(newBillPagePath(pathKind)));
    else if (retailBlocked) goTo(shopPath(invoicePagePath("TAX")));
  }, [isNew, retailBlocked, goTo, shopPath, pathKind]);

  const detailKey = queryKeys.modules.shop.invoices(organizationId, { detail: id });
  const bill = useQuery({
    queryKey: detailKey,
    queryFn: async () => recordOf(await apiFetch<SaleDetailAnswer>(invoiceRecordPath(pathKind, id))),
    enabled: Boolean(organizationId && id) && !isNew && !retailBlocked,
  });
  const record = bill.data ?? null;
  // Whether this page has shown the bill as only on this device: its push
  // from here then tells what the server has of it (billServerReads).
  const shownPending = useOpenedOnce(record !== null && !isBillOnServer(record));
  const kind: InvoicePageKind = record?.invoiceKind === "RETAIL" ? "RETAIL" : pathKind;
  const template = useInvoiceSettings(kind);
  const doc = useMemo(
    () => (record ? invoiceDocFromSale(record, { orgName, cashierName: userName, timeZone }) : null),
    [record, orgName, userName, timeZone],
  );
  const { printInvoice, printing, PrintLayer } = useInvoicePrint({
    invoice: doc,
    invoiceKind: kind,
    clientId: id,
    onComplete: () => setDuplicate(false),
  });

  if (isNew || retailBlocked) return null;
  const backLink = (
    <Button asChild variant="outline" size="sm">
      <AppLink href={shopPath(invoicePagePath(pathKind))}>{TEXTS.backToInvoices}</AppLink>
    </Button>
  );
  if (bill.isPending) return <p className="p-6 text-sm">{TEXTS.loadingInvoice}</p>;
  if (bill.isError) {
    return (
      <div className="flex flex-col items-start gap-3 p-6">
        <p role="alert" className="text-sm text-red-600">
          {errorText(bill.error, TEXTS.failedInvoice)}
        </p>
        {backLink}
      </div>
    );
  }
  if (!record || !doc) {
    return (
      <div className="flex flex-col items-start gap-3 p-6">
        <p className="text-sm">{TEXTS.notFound}</p>
        {backLink}
      </div>
    );
  }

  const billNumber = doc.billNumber ?? null;
  const courier = courierRows(record);
  const payment = paymentStatusBadge(record.paymentStatus);
  const serverReads = billServerReads(isBillOnServer(record), shownPending);
  const gstA4 = invoicePreviewChoice(doc, template) === "gst-a4";

  const act = async (name: string, work: () => Promise<void>, failure: string) => {
    setBusy(name);
    try {
      await work();
    } catch (error) {
      toast({ title: failure, description: errorText(error), variant: "destructive" });
    } finally {
      setBusy(null);
    }
  };

  const downloadPdf = () =>
    act(
      "pdf",
      async () => {
        const { buildInvoicePdf } = await loadReceiptPrint();
        const pdf = await buildInvoicePdf({ fileName: billNumber, invoice: doc });
        const outcome = await saveOrShareFile(pdf.blob, pdf.fileName);
        toast({ title: TEXTS.pdfDownloaded, description: savedFileLine(pdf.fileName, outcome) });
      },
      TEXTS.pdfFailed,
    );

  const downloadExcel = () =>
    act(
      "excel",
      async () => {
        const { invoiceSpreadsheetBlob, spreadsheetFileName } = await import("@/lib/invoices/invoice-spreadsheet");
        const fileName = spreadsheetFileName(billNumber);
        const outcome = await saveOrShareFile(await invoiceSpreadsheetBlob(doc), fileName);
        toast({ title: TEXTS.excelDownloaded, description: savedFileLine(fileName, outcome) });
      },
      TEXTS.excelFailed,
    );

  // A return's paper: its credit note or exchange invoice, against this bill.
  const printReturn = (receipt: ReturnReceipt) =>
    void printInvoice({ invoice: returnReceiptDoc(record, receipt, { orgName, cashierName: userName, timeZone }), clientId: receipt.id, duplicateCopy: false });

  const printDuplicate = async () => {
    // The print renders its own copy marked as a duplicate: it need not wait for the screen's.
    setDuplicate(true);
    try {
      await printInvoice({ duplicateCopy: true, onPrinted: () => toast({ title: TEXTS.duplicateSent, variant: "success" }) });
    } finally {
      setDuplicate(false);
    }
  };

  const deleteBill = () =>
    act(
      "delete",
      async () => {
        setDeleting(false);
        const answer = await apiFetch<unknown>(`${invoiceApiBase(kind)}/bulk-delete`, { method: "POST", body: JSON.stringify({ ids: [id] }) });
        const outcome = bulkDeleteOutcome(answer, 1);
        if (outcome.kind !== "done") throw new Error(outcome.message);
        queryClient.removeQueries({ queryKey: detailKey });
        refreshInvoiceLists(queryClient, organizationId);
        toast({ title: TEXTS.deleted(kind), description: billNumber ?? TEXTS.removedPermanently });
        goTo(shopPath(invoicePagePath(kind)));
      },
      TEXTS.couldNotDelete,
    );

  const customer = customerCellText(doc.customerName, null);
  const items = doc.items;
  return (
    <main className="mx-auto flex w-full max-w-7xl flex-col gap-4 p-4" data-testid="invoice-detail" data-kind={kind}>
      <header className="flex flex-wrap items-center gap-3">
        {backLink}
        <h1 className="text-xl font-semibold" data-testid="bill-number">
          {billNumber ?? TEXTS.invoice}
        </h1>
        {payment ? <Badge variant="outline">{payment}</Badge> : null}
        <strong className="ml-auto text-lg">{formatPaise(doc.totalPaise)}</strong>
        <p className="text-muted-foreground w-full text-sm">
          {billTimeText(doc.createdAt, timeZone)} · {customer} · {paymentMethodText(doc.paymentMethod, doc.pricing?.splitPayments, true)}
        </p>
      </header>
      <div className="flex flex-col gap-4 lg:flex-row">
        <div className="flex shrink-0 flex-col items-end gap-2" style={{ width: gstA4 ? 420 : 400 }}>
        {gstA4 ? <FullSizePreviewButton invoice={doc} template={template} duplicateCopy={duplicate} orgSettings={orgSettings} /> : null}
        <div className="w-full overflow-auto rounded-md border bg-white p-2" data-testid="bill-preview">
          <BillPaper doc={doc} template={template} kind={kind} duplicateCopy={duplicate} orgSettings={orgSettings} />
        </div>
        </div>
        <div className="flex min-w-0 flex-1 flex-col gap-4">
          <div className="flex flex-wrap items-start gap-2" data-testid="bill-actions">
            <Button variant="outline" size="sm" disabled={busy === "pdf"} onClick={() => void downloadPdf()}>
              {TEXTS.pdf}
            </Button>
            <Button variant="outline" size="sm" disabled={busy === "excel"} onClick={() => void downloadExcel()}>
              {TEXTS.excel}
            </Button>
            <InvoiceChatAction kind={kind} saleId={id} invoice={doc} shopName={orgName || doc.orgName} organizationId={organizationId} />
            <Button variant="outline" size="sm" disabled={printing || duplicate} onClick={() => void printDuplicate()}>
              {TEXTS.duplicate}
            </Button>
            {access.canProcessReturns ? (
              <Button variant="outline" size="sm" onClick={() => setReturning(true)}>
                {TEXTS.returnAction}
              </Button>
            ) : null}
            {record.canEditInvoice ? (
              <Button asChild variant="outline" size="sm">
                <AppLink href={`${shopPath(newBillPagePath(kind))}?edit=${encodeURIComponent(id)}`}>{TEXTS.edit}</AppLink>
              </Button>
            ) : record.editBlockedReason ? (
              <p className="text-muted-foreground self-center text-xs" data-testid="edit-blocked">
                {record.editBlockedReason}
              </p>
            ) : null}
            {record.canDeletePermanently ? (
              <Button variant="destructive" size="sm" disabled={busy === "delete"} onClick={() => setDeleting(true)}>
                {TEXTS.deleteAction}
              </Button>
            ) : null}
          </div>
          <Card>
            <CardHeader>
              <CardTitle>{TEXTS.lineItems(items.length)}</CardTitle>
            </CardHeader>
            <CardContent>
              <ul className="flex flex-col gap-1 text-sm" data-testid="line-items">
                {items.map((line, index) => (
                  <li key={`${index}-${String(line.name)}`} className="flex justify-between gap-2">
                    <span>{String(line.name ?? "")}</span>
                    <span>
                      {formatQty(Number(line.qty) || 0)} × {formatInvoiceMoney(Number(line.priceRupees) || 0)}
                    </span>
                  </li>
                ))}
              </ul>
            </CardContent>
          </Card>
          {courier.length > 0 ? (
            <Card data-testid="bill-courier">
              <CardHeader>
                <CardTitle>{COURIER_CARD_TITLE}</CardTitle>
              </CardHeader>
              <CardContent>
                <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-sm">
                  {courier.map((row) => (
                    <div key={row.label} className="contents">
                      <dt className="text-muted-foreground">{row.label}</dt>
                      <dd>{row.value}</dd>
                    </div>
                  ))}
                </dl>
              </CardContent>
            </Card>
          ) : null}
          <InvoiceReturnsPanel organizationId={organizationId} saleId={id} askServer={serverReads.returns} sale={record} onPrint={printReturn} />
          <SalesStaffCard
            organizationId={organizationId}
            saleId={id}
            salesBoyName={record.salesBoyName ?? null}
            correctedAt={record.staffCorrection?.correctedAt ?? null}
            canReassign={record.canReassignStaff === true}
            onServer={serverReads.staffHistory}
            onChanged={() => {
              void queryClient.invalidateQueries({ queryKey: detailKey });
              refreshInvoiceLists(queryClient, organizationId);
            }}
          />
          {payment ? <p className="text-sm">{TEXTS.paidOf(formatPaise(record.paidAmountPaise ?? 0), formatPaise(doc.totalPaise))}</p> : null}
        </div>
      </div>
      <TypedDeleteDialog
        open={deleting}
        onOpenChange={setDeleting}
        title={TEXTS.singleDeleteTitle(kind)}
        body={TEXTS.singleDeleteBody(kind, billLabel(billNumber, id))}
        confirmLabel={TEXTS.deleteAction}
        busy={busy === "delete"}
        onConfirm={() => void deleteBill()}
      />
      {returnAsked ? (
        <Suspense fallback={null}>
          <InvoiceReturnDialog
            open={returning}
            onOpenChange={setReturning}
            saleId={id}
            billLabel={billLabel(billNumber, id)}
            organizationId={organizationId}
            onPrintReturn={printReturn}
          />
        </Suspense>
      ) : null}
      <PrintLayer />
    </main>
  );
}

export function InvoiceDetailPage() {
  const kind = useInvoicePageKind();
  return (
    <Suspense fallback={<p className="p-6 text-sm">{TEXTS.loadingInvoice}</p>}>
      <BillView pathKind={kind} />
    </Suspense>
  );
}
