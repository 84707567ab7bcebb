"use client";
// The kitchen order ticket: a 72 mm monospace slip of what the kitchen must
// make for a bill. `printKitchenTicket` prints the mounted ticket: in a small
// pop-up window in a browser, and through a hidden frame in the desktop
// program, which has one window and no pop-ups.
import { Loader2 } from "lucide-react";

import type { KotTicket } from "@/lib/billing/checkout-answer";
import { printHtmlInHiddenFrame } from "@/lib/printing/print-browser";
import { isNativeShell } from "@/lib/shell/native-bridge";

export const KITCHEN_TICKET_TEXTS = {
  title: "Kitchen Order",
  ticket: (ticketNo: string) => `KOT #${ticketNo}`,
  bill: (billNumber: string) => ` · Bill ${billNumber}`,
  end: "--- End of KOT ---",
  notMounted: "KOT preview not mounted",
  popupBlocked: "Allow pop-ups to print the kitchen ticket",
  printing: "Printing kitchen ticket…",
  windowTitle: (ticketNo: string) => `KOT ${ticketNo}`,
} as const;

export const KITCHEN_TICKET_ELEMENT_ID = "shop-kot-print-root";
const POPUP_FEATURES = "width=320,height=640";
/** A pop-up whose print dialog never reports back is closed anyway. */
const POPUP_CLOSE_MS = 30_000;
const TICKET_STYLE = "body{font-family:monospace;padding:8px;margin:0}@media print{body{padding:0}}";

const TIME_FORMAT = new Intl.DateTimeFormat("en-IN", { day: "2-digit", month: "short", hour: "2-digit", minute: "2-digit" });

function lineTitle(line: KotTicket["lines"][number]): string {
  if (line.variantLabel) return `${line.name} · ${line.variantLabel}`;
  if (line.size) return `${line.name} · ${line.size}`;
  return line.name;
}

function timeText(iso: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? "" : TIME_FORMAT.format(date);
}

export function KitchenTicket({ ticket }: { ticket: KotTicket }) {
  const rule = <div style={{ borderTop: "1px dashed currentColor", margin: "4px 0" }} />;
  return (
    <div id={KITCHEN_TICKET_ELEMENT_ID} style={{ width: "72mm", fontFamily: "monospace", fontSize: "12px" }}>
      <div style={{ fontWeight: 700, textAlign: "center" }}>{KITCHEN_TICKET_TEXTS.title}</div>
      <div>
        {KITCHEN_TICKET_TEXTS.ticket(ticket.ticketNo)}
        {ticket.billNumber ? KITCHEN_TICKET_TEXTS.bill(ticket.billNumber) : ""}
      </div>
      {ticket.customerName ? <div>{ticket.customerName}</div> : null}
      <div>{timeText(ticket.createdAt)}</div>
      {rule}
      {ticket.lines.map((line, index) => (
        <div key={index} style={{ display: "flex", justifyContent: "space-between", gap: "8px" }}>
          <span>{lineTitle(line)}</span>
          <span>×{line.qty}</span>
        </div>
      ))}
      {rule}
      <div style={{ textAlign: "center" }}>{KITCHEN_TICKET_TEXTS.end}</div>
    </div>
  );
}

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (char) => `&#${char.charCodeAt(0)};`);
}

function ticketDocument(ticket: KotTicket, body: string): string {
  const title = escapeHtml(KITCHEN_TICKET_TEXTS.windowTitle(ticket.ticketNo));
  return `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title><style>${TICKET_STYLE}</style></head><body>${body}</body></html>`;
}

export interface KitchenPrintDeps {
  document: Pick<Document, "getElementById">;
  openWindow: (url: string, target: string, features: string) => Window | null;
  printInFrame: (html: string) => Promise<void>;
  isDesktop: () => boolean;
}

const browserDeps = (): KitchenPrintDeps => ({
  document,
  openWindow: (url, target, features) => window.open(url, target, features),
  printInFrame: (html) => printHtmlInHiddenFrame(html),
  isDesktop: isNativeShell,
});

/** Prints the mounted ticket; throws the ticket's texts when it is not mounted or the pop-up is blocked. */
export async function printKitchenTicket(ticket: KotTicket, deps: KitchenPrintDeps = browserDeps()): Promise<void> {
  const element = deps.document.getElementById(KITCHEN_TICKET_ELEMENT_ID);
  if (!element) throw new Error(KITCHEN_TICKET_TEXTS.notMounted);
  const html = ticketDocument(ticket, element.outerHTML);
  if (deps.isDesktop()) {
    await deps.printInFrame(html);
    return;
  }
  const popup = deps.openWindow("", "_blank", POPUP_FEATURES);
  if (!popup) throw new Error(KITCHEN_TICKET_TEXTS.popupBlocked);
  popup.document.open();
  popup.document.write(html);
  popup.document.close();
  await new Promise<void>((resolve) => {
    let done = false;
    const close = () => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      popup.close();
      resolve();
    };
    const timer = setTimeout(close, POPUP_CLOSE_MS);
    popup.addEventListener("afterprint", close);
    popup.focus();
    popup.print();
  });
}

export function KitchenTicketOverlay({ printing }: { printing: boolean }) {
  if (!printing) return null;
  return (
    <div role="status" className="bg-background/95 fixed bottom-16 right-4 z-50 flex items-center gap-2 rounded-md border px-3 py-2 text-sm shadow-md">
      <Loader2 className="size-4 animate-spin" aria-hidden />
      {KITCHEN_TICKET_TEXTS.printing}
    </div>
  );
}
