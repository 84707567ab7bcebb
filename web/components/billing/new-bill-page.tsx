"use client";
// The new-bill page of a branch ("invoices/new", "invoices/retail/new"): the
// view to open, retail bill access, and the editor beside its live preview.
import { useQueryClient } from "@tanstack/react-query";
import { useRouter, useSearchParams } from "next/navigation";
import { memo, Suspense, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";

import { usePushRoute } from "@/components/app-shell/use-app-route";
import { FullSizePreviewButton } from "@/components/invoices/full-size-preview";
import { InvoicePreview, invoicePreviewChoice } from "@/components/invoices/invoice-preview";
import { loadReceiptPrint } from "@/components/invoices/receipt-print-loader";
import { useInvoicePrint } from "@/components/invoices/use-invoice-print";
import type { SavedSale } from "@/lib/billing/checkout-answer";
import type { CashTender } from "@/lib/invoices/invoice-doc";
import { useRetailBillAccess } from "@/hooks/use-dev-mode";
import { useInvoiceSettings } from "@/hooks/use-invoice-settings";
import { queryKeys } from "@/lib/api/query-keys";
import type { InvoiceKind } from "@/lib/billing/bill-pricing";
import { BILL_EDITOR_STORAGE_KEYS, BILL_EDITOR_TEXTS, type BillingView, chooseBillingView } from "@/lib/billing/bill-editor";
import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { savedBillDetailRecord } from "@/lib/invoices/saved-bill-doc";
import { useAuthStore } from "@/lib/session/auth-store";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { defaultBillingViewOf } from "@/lib/settings/shop-settings";
import { afterNextPaint } from "@/lib/shell/after-paint";
import { readLocal, writeLocal } from "@/lib/shell/local-storage";
import { bundledRouteChangeLoadsPage } from "@/lib/shell/native-bridge";

import { BillingForm } from "./billing-form";
import { PAGE_LEAVE_GRACE_MS, type SavedOptions } from "./use-checkout";

/** The saved bill's own id, whose page the full view opens after printing. */
function savedBillId(sale: SavedSale): string | null {
  return typeof sale.id === "string" && sale.id !== "" ? sale.id : null;
}

/** The id print de-duplication knows the bill by: the client id it was saved under, else its own id. */
function printIdOf(sale: SavedSale): string | null {
  const clientId = typeof sale.clientId === "string" && sale.clientId !== "" ? sale.clientId : null;
  return clientId ?? (typeof sale.id === "string" && sale.id !== "" ? sale.id : null);
}

/**
 * The form renders for its own changes only. The draft it reports at every
 * change (each scanned line, and once as it mounts) feeds the preview beside
 * it; rendering the whole form again for it did the form's work twice.
 */
const BillForm = memo(BillingForm);

function Loading() {
  return <p className="p-6 text-sm text-muted-foreground">{BILL_EDITOR_TEXTS.loadingBilling}</p>;
}

function BillEditorScreen({ kind }: { kind: InvoiceKind }) {
  const query = useSearchParams();
  const mode = query?.get("mode") ?? null;
  const editId = query?.get("edit") ?? null;
  const duplicateId = query?.get("duplicate") ?? null;
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const template = useInvoiceSettings(kind);
  // The page is drawn after hydration (the frame waits for the carried
  // session), so the stored choice is read in the first render: the form
  // comes with the page rather than after a pass that only says "loading".
  const [view, setView] = useState<BillingView>(() =>
    chooseBillingView(mode, readLocal(BILL_EDITOR_STORAGE_KEYS.billingView), defaultBillingViewOf(orgSettings)),
  );
  const [draft, setDraft] = useState<InvoiceDoc | null>(null);
  // Once a printed bill's page is to open, the preview keeps the bill that
  // printed: the cleared editor's draft would be drawn (an A4 page fitted
  // again) for a page that goes. Still here after the grace, it shows it.
  const leaving = useRef(false);
  const latestDraft = useRef<InvoiceDoc | null>(null);
  const showDraft = useCallback((doc: InvoiceDoc) => {
    latestDraft.current = doc;
    if (!leaving.current) setDraft(doc);
  }, []);
  const { shopPath } = useShopBranchKey();
  const pushRoute = usePushRoute();
  const queryClient = useQueryClient();
  const { printInvoice, PrintLayer } = useInvoicePrint({ invoice: null, invoiceKind: kind });

  // What the save callbacks read when a bill is saved, kept current here:
  // the callbacks stay the same, so the form does not render again when one of
  // these changes (the branch key once the branch is set, the print settings
  // once the session is confirmed).
  const current = useRef({ view, printInvoice, pushRoute, shopPath, queryClient });
  useLayoutEffect(() => {
    current.current = { view, printInvoice, pushRoute, shopPath, queryClient };
  });

  // The full view prints the saved bill with its cash tender, then opens it.
  const onSaved = useCallback((sale: SavedSale, doc: InvoiceDoc, cashTender: CashTender | null, options: SavedOptions) => {
    const { view, printInvoice, pushRoute, shopPath, queryClient } = current.current;
    if (view !== "full" || !options.print) return;
    const id = savedBillId(sale);
    if (id !== null && bundledRouteChangeLoadsPage()) leaving.current = true;
    const printed = printInvoice({ invoice: doc, cashTender, clientId: printIdOf(sale) });
    void printed.then(() => {
      // The saved bill's page reads what this save answered: handed over with
      // the page's answers (after the save's own write mark, so it is carried),
      // that page draws the bill in its first render.
      const organizationId = useAuthStore.getState().activeOrganizationId;
      const record = savedBillDetailRecord(sale);
      if (id !== null && organizationId && record) {
        queryClient.setQueryData(queryKeys.modules.shop.invoices(organizationId, { detail: id }), record);
      }
      if (id !== null) pushRoute(shopPath(`/invoices/${encodeURIComponent(id)}`));
      if (!leaving.current) return;
      setTimeout(() => {
        leaving.current = false;
        setDraft(latestDraft.current);
      }, PAGE_LEAVE_GRACE_MS);
    });
    return printed;
  }, []);
  // Opening the saved bill is a new page in the shell: this one goes.
  const leavesAfterPrint = useCallback(
    (sale: SavedSale) => current.current.view === "full" && savedBillId(sale) !== null && bundledRouteChangeLoadsPage(),
    [],
  );
  // The counter view prints without the tender and stays on the next bill.
  const onCounterSaved = useCallback((sale: SavedSale, doc: InvoiceDoc, options: { print: boolean }) => {
    if (options.print) return current.current.printInvoice({ invoice: doc, cashTender: null, clientId: printIdOf(sale) });
  }, []);

  // The first bill printed from this screen should not wait for its libraries
  // or the printer list; the page's first picture need not wait for them either.
  const paperSize = template.paperSize;
  useEffect(
    () =>
      afterNextPaint(() => {
        loadReceiptPrint().then(
          (print) => print.prepareBillPrinting(paperSize),
          () => undefined, // the first print fetches it again and says what failed
        );
      }),
    [paperSize],
  );

  useEffect(() => {
    setView(chooseBillingView(mode, readLocal(BILL_EDITOR_STORAGE_KEYS.billingView), defaultBillingViewOf(orgSettings)));
  }, [mode, orgSettings]);

  // Drawn for a new draft or template only, not for the print layer's changes around it.
  const preview = useMemo(
    () => (
      <aside aria-label={BILL_EDITOR_TEXTS.preview} className="flex w-full min-w-0 flex-col items-end gap-2 lg:w-[360px]">
        {draft && template && invoicePreviewChoice(draft, template) === "gst-a4" ? <FullSizePreviewButton invoice={draft} template={template} /> : null}
        <div className="w-full min-w-0" data-testid="bill-preview">
          {draft ? <InvoicePreview invoice={draft} template={template} compact /> : null}
        </div>
      </aside>
    ),
    [draft, template],
  );

  const changeView = useCallback((next: BillingView) => {
    writeLocal(BILL_EDITOR_STORAGE_KEYS.billingView, next);
    setView(next);
  }, []);

  return (
    <main className="mx-auto flex w-full max-w-7xl flex-col gap-4 p-4 lg:flex-row">
      <div className="min-w-0 flex-1">
        <h1 className="mb-3 text-xl font-semibold">{editId ? BILL_EDITOR_TEXTS.editInvoice : BILL_EDITOR_TEXTS.newBill}</h1>
        <BillForm
          view={view}
          onViewChange={changeView}
          initialKind={kind}
          onDraft={showDraft}
          editId={editId}
          duplicateId={editId ? null : duplicateId}
          onSaved={onSaved}
          onCounterSaved={onCounterSaved}
          leavesAfterPrint={leavesAfterPrint}
        />
      </div>
      {preview}
      <PrintLayer />
    </main>
  );
}

function RetailGate() {
  const retail = useRetailBillAccess();
  const router = useRouter();
  const { shopPath } = useShopBranchKey();
  useEffect(() => {
    if (retail.ready && !retail.canAccess) router.replace(shopPath("/invoices/new"));
  }, [retail.ready, retail.canAccess, router, shopPath]);
  if (!retail.ready || !retail.canAccess) return <Loading />;
  return <BillEditorScreen kind="RETAIL" />;
}

export function NewBillPage({ kind }: { kind: InvoiceKind }) {
  return <Suspense fallback={<Loading />}>{kind === "RETAIL" ? <RetailGate /> : <BillEditorScreen kind="TAX" />}</Suspense>;
}
