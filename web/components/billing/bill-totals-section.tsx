"use client";
// Offers and totals: the offers that apply (a chooser when checkout asks for
// a choice), the bill's subtotal, discount, GST, round-off and amount due.
import { Button } from "@/components/ui/button";
import { BILL_EDITOR_TEXTS } from "@/lib/billing/bill-editor";
import type { AmountDue, ApplicableOffer, BillPricing } from "@/lib/billing/bill-pricing";
import { roundToPaise } from "@/lib/money/money";
import { cn } from "@/lib/utils";

const BILL_TOTALS_TEXTS = {
  chooseOffer: "Choose an offer for this bill",
  noOffer: "No offer",
} as const;

export interface OffersState {
  list: ApplicableOffer[];
  discount: number;
  lineDiscounts: number[] | null;
  failed: boolean;
}

export interface BillTotalsSectionProps {
  offers: OffersState;
  offerChooserOpen: boolean;
  settleOffer: (offerId: string | null) => void;
  selectedOfferId: string | null;
  setSelectedOfferId: (offerId: string | null) => void;
  setOfferSettled: (settled: boolean) => void;
  selectedOffer: ApplicableOffer | undefined;
  pricing: BillPricing;
  amountDue: AmountDue;
  /** What an exchange pays back to the customer; shown instead of the amount due. */
  refundRupees: number;
  money: (rupees: number) => string;
}

export function BillTotalsSection({
  offers,
  offerChooserOpen,
  settleOffer,
  selectedOfferId,
  setSelectedOfferId,
  setOfferSettled,
  selectedOffer,
  pricing,
  amountDue,
  refundRupees,
  money,
}: BillTotalsSectionProps) {
  return (
    <>
      {offers.failed ? <p className="text-xs text-amber-700">{offers.discount > 0 ? BILL_EDITOR_TEXTS.offersFailedWithDiscount : BILL_EDITOR_TEXTS.offersFailed}</p> : null}
      {offers.list.length > 0 ? (
        <div role="group" aria-label="Offers" className={cn("flex flex-wrap gap-1", offerChooserOpen && "rounded border border-primary p-1")} data-testid="billing-offers">
          {offerChooserOpen ? (
            <>
              <span className="w-full text-xs">{BILL_TOTALS_TEXTS.chooseOffer}</span>
              <Button type="button" size="sm" variant="outline" onClick={() => settleOffer(null)}>
                {BILL_TOTALS_TEXTS.noOffer}
              </Button>
            </>
          ) : null}
          {offers.list.map((offer) => (
            <Button
              key={offer.offerId}
              type="button"
              size="sm"
              variant={offer.offerId === selectedOfferId ? "default" : "outline"}
              aria-pressed={offer.offerId === selectedOfferId}
              onClick={() => {
                if (offerChooserOpen) settleOffer(offer.offerId);
                else {
                  setSelectedOfferId(offer.offerId === selectedOfferId ? null : offer.offerId);
                  setOfferSettled(true);
                }
              }}
            >
              {offer.name ?? offer.offerId}
            </Button>
          ))}
        </div>
      ) : null}

      <dl className="grid grid-cols-2 gap-x-4 text-sm" data-testid="billing-totals">
        <dt>{BILL_EDITOR_TEXTS.subtotal}</dt>
        <dd className="text-right">{money(pricing.subtotalBeforeDiscountRupees)}</dd>
        {pricing.catalogDiscountRupees + pricing.discountRupees > 0 ? (
          <>
            <dt>{BILL_EDITOR_TEXTS.discount}</dt>
            <dd className="text-right">{money(roundToPaise(pricing.catalogDiscountRupees + pricing.discountRupees))}</dd>
          </>
        ) : null}
        {pricing.gstRupees > 0 ? (
          <>
            <dt>{BILL_EDITOR_TEXTS.gst}</dt>
            <dd className="text-right">{money(pricing.gstRupees)}</dd>
          </>
        ) : null}
        {pricing.roundOffRupees !== 0 ? (
          <>
            <dt>{BILL_EDITOR_TEXTS.roundOff}</dt>
            <dd className="text-right">{money(pricing.roundOffRupees)}</dd>
          </>
        ) : null}
        {refundRupees > 0 ? (
          <>
            <dt className="font-semibold text-amber-800">{BILL_EDITOR_TEXTS.refund}</dt>
            <dd className="text-right font-semibold text-amber-800" data-testid="billing-refund">
              {money(refundRupees)}
            </dd>
          </>
        ) : (
          <>
            <dt className="font-semibold">{BILL_EDITOR_TEXTS.amountDue}</dt>
            <dd className="text-right font-semibold" data-testid="billing-amount-due">
              {money(amountDue.tenderDueRupees)}
            </dd>
          </>
        )}
      </dl>
      {selectedOffer ? <p className="text-xs">{selectedOffer.name}</p> : null}
    </>
  );
}
