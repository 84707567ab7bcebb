// The state a bill is supplied in, as every paper of it names it: the 80 mm
// receipt, the A4 tax invoice and a return's credit note read the same code
// and print the same words.
import { GST_STATE_NAMES, gstinStateCode, normalizeStateCode } from "@/lib/vocabulary/gst-states";
import type { InvoiceTemplate } from "@/lib/settings/shop-settings";

import type { InvoiceDoc } from "./invoice-doc";

const PLACE_TEXTS = {
  none: "—",
  stateWithName: (code: string, name: string) => `State (${code}) — ${name}`,
  stateOnly: (code: string) => `State (${code})`,
} as const;

/**
 * The state of supply: the customer's GSTIN state, else the state chosen on
 * the bill, else the one the bill recorded, else the shop's own (its setting,
 * else its GSTIN's first two digits), as the bill was priced.
 */
export function placeOfSupplyCode(
  invoice: Pick<InvoiceDoc, "customerGstin" | "gstA4Meta" | "pricing">,
  template: Pick<InvoiceTemplate, "placeOfSupplyStateCode" | "gstin">,
): string | null {
  const candidates = [
    gstinStateCode(invoice.customerGstin),
    invoice.gstA4Meta?.placeOfSupplyStateCode ?? invoice.pricing?.gstA4Meta?.placeOfSupplyStateCode,
    invoice.pricing?.placeOfSupply,
    template.placeOfSupplyStateCode,
    gstinStateCode(template.gstin),
  ];
  for (const candidate of candidates) {
    const code = normalizeStateCode(candidate);
    if (code) return code;
  }
  return null;
}

/** "State (29) — Karnataka", "State (29)" for a code without a known name, "—" without a code. */
export function placeOfSupplyText(code: string | null): string {
  if (!code) return PLACE_TEXTS.none;
  const name = GST_STATE_NAMES[code];
  return name ? PLACE_TEXTS.stateWithName(code, name) : PLACE_TEXTS.stateOnly(code);
}
