// Sending a bill through the chat app. With the shop's chat integration the
// server sends the PDF; without it the user shares by hand: a message text,
// the PDF saved, and the chat app's click-to-chat address opened in the
// user's browser.

export const INVOICE_CHAT_TEXTS = {
  thanks: "Thank you for your purchase!",
  attachHere: (file: string) => `📎 Invoice PDF (${file}) — please attach it here.`,
  attachSaved: (file: string) => `📎 Invoice PDF saved (${file}). Please attach it in WhatsApp.`,
  sendQueued: "WhatsApp send queued",
  sendQueuedBody: "Invoice PDF will be sent to the customer on WhatsApp.",
  resendQueued: "WhatsApp resend queued",
  resendQueuedBody: "Invoice PDF will be sent again on WhatsApp.",
  retryBody: "Retrying delivery via Cloud API.",
  opening: "Opening WhatsApp",
  openingBody: (phone: string) => `Chat opened for ${phone}. Attach the downloaded PDF.`,
  shareTitle: "Share on WhatsApp",
  shareBody: "Pick WhatsApp in the share sheet — PDF is attached.",
  pdfReady: "PDF ready",
  pdfReadyBody: "PDF downloaded. WhatsApp opened — pick a contact and attach the file.",
  shareFailed: "Could not share invoice",
  cooldown: "WhatsApp resend is on cooldown (5 / 10 / 15 min between sends).",
  availableIn: (minutes: number) => (minutes <= 1 ? "Available in about 1 minute" : `Available in about ${minutes} minutes`),
  invoice: "Invoice",
} as const;

/** The click-to-chat address of the chat app. */
export const CHAT_LINK_BASE = "https://wa.me/";

/**
 * The chat number of a customer's phone: its digits; fewer than 10 give no
 * number, exactly 10 get the country code 91, an 11-digit number with the
 * trunk 0 in front is the 10 digits after it, longer ones stay as they are.
 */
export function chatPhoneNumber(phone: string | null | undefined): string | null {
  const digits = (phone ?? "").replace(/\D/g, "");
  if (digits.length < 10) return null;
  if (digits.length === 10) return `91${digits}`;
  if (digits.length === 11 && digits.startsWith("0")) return `91${digits.slice(1)}`;
  return digits;
}

export interface ShareMessageInput {
  shopName: string;
  billNumber: string | null;
  customerName: string | null;
  totalText: string;
  paymentMethod: string | null;
}

export function shareMessageLines({ shopName, billNumber, customerName, totalText, paymentMethod }: ShareMessageInput): string[] {
  const lines = [`*${shopName}*`, `Bill #${billNumber?.trim() || INVOICE_CHAT_TEXTS.invoice}`];
  if (customerName?.trim()) lines.push(`Customer: ${customerName.trim()}`);
  lines.push(`Total: ${totalText}`);
  if (paymentMethod?.trim()) lines.push(`Payment: ${paymentMethod.trim().replace("_", " ")}`);
  lines.push("", INVOICE_CHAT_TEXTS.thanks);
  return lines;
}

/** The click-to-chat address; the number is a path segment and the message a query value. */
export function chatLink(number: string | null, message: string): string {
  const path = number ? encodeURIComponent(number) : "";
  return `${CHAT_LINK_BASE}${path}?text=${encodeURIComponent(message)}`;
}

/** The hint under the send button while a resend is refused, or null. */
export function resendHint(resend: { allowed: boolean; nextResendAt?: string | null } | null | undefined, now: number): string | null {
  if (!resend || resend.allowed) return null;
  const next = resend.nextResendAt ? Date.parse(resend.nextResendAt) : Number.NaN;
  if (Number.isNaN(next)) return INVOICE_CHAT_TEXTS.cooldown;
  const minutes = Math.max(1, Math.ceil((next - now) / 60_000));
  return INVOICE_CHAT_TEXTS.availableIn(minutes);
}

/** A resend once something went out or the last send failed; a first send otherwise. */
export function chatSendBody(log: { status?: string | null } | null | undefined, sentCount: number): { retry?: true } {
  return sentCount > 0 || Boolean(log?.status) ? { retry: true } : {};
}
