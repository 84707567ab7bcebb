// UPI payment ids (VPAs) and the upi://pay links that payment QR codes carry.
import { roundToPaise } from "@/lib/money/money";

const UPI_TEXTS = {
  invalidVpa: "Enter a valid UPI ID like name@bank",
  currency: "INR",
  payLinkStart: "upi://pay?",
} as const;

export const INVALID_UPI_VPA_MESSAGE = UPI_TEXTS.invalidVpa;

const VPA_PATTERN = /^[A-Za-z0-9._-]{2,256}@[A-Za-z0-9]{2,64}$/;

export function isValidUpiVpa(text: string | null | undefined): boolean {
  return VPA_PATTERN.test((text ?? "").trim());
}

/** The `pa` value of a pasted upi:// link, or the text itself. */
function vpaFromPastedText(text: string): string {
  if (!/^upi:\/\//i.test(text)) return text;
  try {
    return new URL(text).searchParams.get("pa") ?? "";
  } catch {
    return "";
  }
}

/**
 * The VPA a shop means, from what it typed or pasted: a payment link gives its
 * `pa`, whitespace goes, and a +91 or 91 country prefix in front of a mobile
 * number is dropped. Throws "Enter a valid UPI ID like name@bank" otherwise.
 */
export function assertValidUpiVpa(text: string | null | undefined): string {
  const compact = vpaFromPastedText((text ?? "").trim()).replace(/\s+/g, "");
  const at = compact.indexOf("@");
  let vpa = compact;
  if (at >= 0) {
    let handle = compact.slice(0, at);
    if (handle.startsWith("+91")) handle = handle.slice(3);
    else if (/^91\d{10}$/.test(handle)) handle = handle.slice(2);
    vpa = handle + compact.slice(at);
  }
  if (!isValidUpiVpa(vpa)) throw new Error(UPI_TEXTS.invalidVpa);
  return vpa;
}

export interface UpiQrChoice {
  vpa: string | null | undefined;
  /** The bill's own choice; undefined when the bill never said. */
  savedShowFlag?: boolean | null;
  /** False when the branch forbids the payment QR. */
  branchAllowsQr?: boolean | null;
}

/** A bill's explicit "show" beats the branch; its explicit "hide" always wins. */
export function shouldShowUpiQr({ vpa, savedShowFlag, branchAllowsQr }: UpiQrChoice): boolean {
  if (!isValidUpiVpa(vpa) || savedShowFlag === false) return false;
  return savedShowFlag === true || branchAllowsQr !== false;
}

export interface UpiPayRequest {
  vpa: string;
  payeeName?: string | null;
  amountRupees?: number | null;
  note?: string | null;
}

/** "upi://pay?pa=..&pn=..&am=..&cu=INR&tn=..", each value URL-encoded. */
export function buildUpiPayUri({ vpa, payeeName, amountRupees, note }: UpiPayRequest): string {
  const query: [string, string][] = [["pa", vpa.trim()]];
  const payee = (payeeName ?? "").trim();
  if (payee) query.push(["pn", payee]);
  const amount = typeof amountRupees === "number" ? roundToPaise(amountRupees) : 0;
  if (amount > 0) query.push(["am", amount.toFixed(2)]);
  query.push(["cu", UPI_TEXTS.currency]);
  const trimmedNote = (note ?? "").trim();
  if (trimmedNote) query.push(["tn", trimmedNote]);
  return UPI_TEXTS.payLinkStart + query.map(([key, value]) => `${key}=${encodeURIComponent(value)}`).join("&");
}
