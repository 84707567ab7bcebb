"use client";
// The offers of the bill: the preview asked again whenever the cart changes,
// the offer choice (settled at once at the counter by the counter rule; in the
// full view by the cashier or the chooser checkout opens).
import { useEffect, useRef, useState } from "react";

import { apiFetch } from "@/lib/api/api-client";
import type { BillingView } from "@/lib/billing/bill-editor";
import { type ApplicableOffer, billDiscountBaseRupees, counterOfferChoice, type PricingLine } from "@/lib/billing/bill-pricing";
import type { CartLine } from "@/lib/billing/cart";
import { type CatalogItem, catalogPricingLines } from "@/lib/billing/catalog-discounts";
import { roundToPaise } from "@/lib/money/money";
import { isShellRuntime } from "@/lib/shell/native-bridge";

import type { OffersState } from "./bill-totals-section";
import { isOfflineFailure } from "./billing-reads";

const OFFERS_DELAY_MS = 250;
/**
 * The longest the preview may keep checkout waiting: a server that went away
 * without a word, or a call held up behind a lost session, must not leave the
 * bill at "Checking offers…". Past it the bill goes on without an offer.
 */
export const OFFERS_GIVE_UP_MS = 8_000;
const NO_OFFERS: OffersState = { list: [], discount: 0, lineDiscounts: null, failed: false };

/** On the desktop, a call that failed for want of a connection is left unsaid. */
export function failsQuietly(error: unknown): boolean {
  return isShellRuntime() && isOfflineFailure(error, typeof navigator === "undefined" || navigator.onLine !== false);
}

export interface BillOffersInput {
  productLines: CartLine[];
  pricingLines: PricingLine[];
  inventoryById: ReadonlyMap<string, CatalogItem>;
  billRate: number;
  view: BillingView;
  branchRefusal: string | null;
}

export function useBillOffers({ productLines, pricingLines, inventoryById, billRate, view, branchRefusal }: BillOffersInput) {
  const [offers, setOffers] = useState<OffersState>(NO_OFFERS);
  const [selectedOfferId, setSelectedOfferId] = useState<string | null>(null);
  const [offerSettled, setOfferSettled] = useState(false);
  // The offer preview has been asked and not answered yet.
  const offersPending = useRef(false);
  const [offerChooserOpen, setOfferChooserOpen] = useState(false);

  // Offers, asked again whenever the cart changes.
  const cartSignature = productLines.map((line) => `${line.inventoryItemId ?? line.name}|${line.qty}|${line.priceRupees}`).join(";");
  // A restored draft or resumed hold brings its settled offer choice with its lines.
  const restoredOffer = useRef<{ id: string | null; settled: boolean } | null>(null);
  useEffect(() => {
    const restored = restoredOffer.current;
    restoredOffer.current = null;
    setSelectedOfferId(restored?.id ?? null);
    setOfferSettled(restored?.settled ?? false);
  }, [cartSignature]);
  useEffect(() => {
    if (productLines.length === 0 || branchRefusal) {
      offersPending.current = false;
      setOffers(NO_OFFERS);
      return;
    }
    let live = true;
    offersPending.current = true;
    const giveUp = setTimeout(() => {
      if (!live || !offersPending.current) return;
      live = false;
      offersPending.current = false;
      // As a call that timed out: unsaid on the desktop, a note in a browser.
      setOffers({ list: [], discount: 0, lineDiscounts: null, failed: !isShellRuntime() });
    }, OFFERS_DELAY_MS + OFFERS_GIVE_UP_MS);
    const timer = setTimeout(() => {
      const catalog = catalogPricingLines(productLines, inventoryById, billRate);
      const items = productLines.map((line, index) => ({
        name: line.name,
        qty: line.qty,
        unitPriceRupees: roundToPaise(line.priceRupees - (catalog[index]?.catalogDiscountRupees ?? 0) / (line.qty || 1)),
        inventoryItemId: line.inventoryItemId,
        barcode: line.barcode,
      }));
      apiFetch<{
        applicableOffers?: ApplicableOffer[];
        offerDiscountRupees?: number;
        lineDiscountRupees?: number[];
      }>("/api/v1/shop/offers/preview", {
        method: "POST",
        body: JSON.stringify({ items, ...(offerSettled ? { selectedOfferId } : {}), skipOffer: offerSettled && !selectedOfferId }),
      }).then(
        (answer) => {
          if (!live) return;
          offersPending.current = false;
          const list = answer.applicableOffers ?? [];
          if (list.length === 0) setOfferSettled(true);
          else if (view === "counter" && !offerSettled) {
            setSelectedOfferId(counterOfferChoice(list, billDiscountBaseRupees(pricingLines)));
            setOfferSettled(true);
          }
          const lineDiscounts = answer.lineDiscountRupees;
          setOffers({
            list,
            discount: Math.max(0, answer.offerDiscountRupees ?? 0),
            lineDiscounts: lineDiscounts && lineDiscounts.length === productLines.length ? lineDiscounts : null,
            failed: false,
          });
        },
        (error: unknown) => {
          if (!live) return;
          offersPending.current = false;
          // Offline on the desktop the bill goes on without an offer and without a note.
          if (failsQuietly(error)) setOffers({ list: [], discount: 0, lineDiscounts: null, failed: false });
          else setOffers((current) => ({ ...current, failed: true }));
        },
      );
    }, OFFERS_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
      clearTimeout(giveUp);
    };
    // Asked again when the cart or the offer choice changes.
  }, [cartSignature, offerSettled, selectedOfferId, branchRefusal]);

  const settleOffer = (offerId: string | null) => {
    setSelectedOfferId(offerId);
    setOfferSettled(true);
    setOfferChooserOpen(false);
  };

  return { offers, selectedOfferId, setSelectedOfferId, offerSettled, setOfferSettled, offersPending, restoredOffer, offerChooserOpen, setOfferChooserOpen, settleOffer };
}
