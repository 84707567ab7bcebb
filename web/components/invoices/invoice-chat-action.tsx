"use client";
// Sending a bill on the chat app from the bill page. With the shop's chat
// integration the server sends the PDF and the page follows its delivery log;
// without it the user shares by hand. The chat app's address always opens in
// a new window, which the desktop program hands to the user's browser: the
// application window never leaves the bill.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";

import { loadReceiptPrint } from "@/components/invoices/receipt-print-loader";
import { useToast } from "@/components/providers/toast-provider";
import { Button } from "@/components/ui/button";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import {
  chatLink,
  chatPhoneNumber,
  chatSendBody,
  INVOICE_CHAT_TEXTS as CHAT,
  resendHint,
  shareMessageLines,
} from "@/lib/invoices/invoice-chat";
import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";
import {
  INVOICE_PAGE_TEXTS as TEXTS,
  invoiceRecordPath,
  RESEND_HINT_REFRESH_MS,
  WHATSAPP_LOG_REFRESH_MS,
  type InvoicePageKind,
} from "@/lib/invoices/invoice-history-rules";
import { formatPaise } from "@/lib/money/money";
import { pdfFileName } from "@/lib/printing/print-browser";
import { saveOrShareFile } from "@/lib/shell/save-file";

import { errorText, WhatsAppStatusBadge } from "./invoice-pages-common";
import { useChatIntegration } from "./use-chat-integration";

interface DeliveryAnswer {
  log: { status?: string | null; errorMessage?: string | null } | null;
  resend: { allowed: boolean; reason?: string | null; nextResendAt?: string | null; sentCount?: number } | null;
}

export interface InvoiceChatActionProps {
  kind: InvoicePageKind;
  saleId: string;
  invoice: InvoiceDoc;
  shopName: string;
}

/** Opens an outside address in a new window: the user's browser in the desktop program. */
export function openOutside(address: string): void {
  window.open(address, "_blank", "noopener,noreferrer");
}

export function InvoiceChatAction({ kind, saleId, invoice, shopName, organizationId }: InvoiceChatActionProps & { organizationId: string }) {
  const { toast } = useToast();
  const queryClient = useQueryClient();
  const integration = useChatIntegration(organizationId);
  const enabled = integration.data?.enabled === true && integration.data.configured !== false;
  const [busy, setBusy] = useState(false);
  const [now, setNow] = useState(() => Date.now());
  const logKey = queryKeys.modules.shop.invoices(organizationId, { whatsapp: saleId });
  const delivery = useQuery({
    queryKey: logKey,
    queryFn: () => apiFetch<DeliveryAnswer>(invoiceRecordPath(kind, saleId, "/whatsapp")),
    enabled: enabled && Boolean(saleId),
    refetchInterval: WHATSAPP_LOG_REFRESH_MS,
  });
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), RESEND_HINT_REFRESH_MS);
    return () => window.clearInterval(timer);
  }, []);

  const sentCount = delivery.data?.resend?.sentCount ?? 0;
  const sentBefore = sentCount > 0 || Boolean(delivery.data?.log?.status);
  const hint = enabled ? resendHint(delivery.data?.resend ?? null, now) : null;
  const refused = enabled && delivery.data?.resend?.allowed === false && Boolean(delivery.data.resend.reason);

  const sendThroughServer = async () => {
    const body = chatSendBody(delivery.data?.log ?? null, sentCount);
    const failedBefore = delivery.data?.log?.status === "FAILED";
    await apiFetch(invoiceRecordPath(kind, saleId, "/whatsapp"), { method: "POST", body: JSON.stringify(body) });
    await queryClient.invalidateQueries({ queryKey: logKey });
    if (body.retry) toast({ title: CHAT.resendQueued, description: failedBefore ? CHAT.retryBody : CHAT.resendQueuedBody });
    else toast({ title: CHAT.sendQueued, description: CHAT.sendQueuedBody });
  };

  // The chat window opens first, inside the click: a browser (and the desktop
  // program) lets a page open a window only while the user's click is fresh,
  // and building the PDF takes longer than that.
  const shareByHand = async () => {
    const lines = shareMessageLines({
      shopName,
      billNumber: invoice.billNumber ?? null,
      customerName: invoice.customerName ?? null,
      totalText: formatPaise(invoice.totalPaise),
      paymentMethod: invoice.paymentMethod ?? null,
    });
    const message = lines.join("\n");
    const fileName = pdfFileName(invoice.billNumber);
    const pdfOfBill = async () => (await loadReceiptPrint()).buildInvoicePdf({ fileName: invoice.billNumber, invoice });
    const number = chatPhoneNumber(invoice.customerPhone);
    if (number) {
      openOutside(chatLink(number, `${message}\n\n${CHAT.attachHere(fileName)}`));
      const pdf = await pdfOfBill();
      await saveOrShareFile(pdf.blob, pdf.fileName);
      toast({ title: CHAT.opening, description: CHAT.openingBody(invoice.customerPhone ?? number) });
      return;
    }
    if (typeof navigator.canShare === "function" && typeof navigator.share === "function") {
      const pdf = await pdfOfBill();
      const file = new File([pdf.blob], pdf.fileName, { type: "application/pdf" });
      if (navigator.canShare({ files: [file] })) {
        await navigator.share({ text: message, files: [file] });
        toast({ title: CHAT.shareTitle, description: CHAT.shareBody });
        return;
      }
      await saveOrShareFile(pdf.blob, pdf.fileName);
      openOutside(chatLink(null, `${message}\n\n${CHAT.attachSaved(pdf.fileName)}`));
      toast({ title: CHAT.pdfReady, description: CHAT.pdfReadyBody });
      return;
    }
    openOutside(chatLink(null, `${message}\n\n${CHAT.attachSaved(fileName)}`));
    const pdf = await pdfOfBill();
    await saveOrShareFile(pdf.blob, pdf.fileName);
    toast({ title: CHAT.pdfReady, description: CHAT.pdfReadyBody });
  };

  const run = async () => {
    setBusy(true);
    try {
      if (enabled) await sendThroughServer();
      else await shareByHand();
    } catch (error) {
      toast({ title: CHAT.shareFailed, description: errorText(error), variant: "destructive" });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-center gap-2">
        <Button variant="outline" size="sm" disabled={busy || refused} onClick={() => void run()} data-testid="whatsapp-action">
          {enabled && sentBefore ? TEXTS.resendWhatsapp : TEXTS.whatsapp}
        </Button>
        {enabled ? <WhatsAppStatusBadge status={delivery.data?.log?.status} errorMessage={delivery.data?.log?.errorMessage} /> : null}
      </div>
      {hint ? <p className="text-muted-foreground text-xs">{hint}</p> : null}
    </div>
  );
}
