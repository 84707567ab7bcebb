"use client";
// The customer on the bill: name with suggestions, mobile (looked up once
// complete), GSTIN and billing address, the linked customer's benefits, the
// membership panel and the gift card.
import { useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { BILL_EDITOR_TEXTS, type BillingView } from "@/lib/billing/bill-editor";
import { BILL_CUSTOMER_TEXTS as T } from "@/lib/billing/customer-rules";
import { ENGAGEMENT_PANEL_TEXTS } from "@/lib/billing/engagement-rules";
import { customerDisplayName, gstinInput } from "@/lib/vocabulary/validation";

import { EngagementPanel, MembershipPanel } from "./engagement-panel";
import { GiftCardDialog } from "./gift-card-dialog";
import type { BillCustomer } from "./use-bill-customer";

/** Long enough for a click on a suggestion to land before the list closes. */
const SUGGESTIONS_CLOSE_DELAY_MS = 150;

export interface CustomerSectionProps {
  customer: BillCustomer;
  orgId: string | null;
  view: BillingView;
  billTotalRupees: number;
  money: (rupees: number) => string;
  onMessage: (text: string | null) => void;
}

export function CustomerSection({ customer, orgId, view, billTotalRupees, money, onMessage }: CustomerSectionProps) {
  const [giftCardOpen, setGiftCardOpen] = useState(false);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const full = view === "full";

  const keepOpen = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
  };
  const closeSoon = () => {
    keepOpen();
    closeTimer.current = setTimeout(() => customer.setSuggestionsOpen(false), SUGGESTIONS_CLOSE_DELAY_MS);
  };

  return (
    <section aria-label="Customer" className="flex flex-col gap-2" data-testid="bill-customer">
      <div className="grid gap-2 sm:grid-cols-2">
        <div className="relative">
          <Input
            ref={customer.nameInputRef}
            aria-label={BILL_EDITOR_TEXTS.customerName}
            placeholder={BILL_EDITOR_TEXTS.customerName}
            autoComplete="off"
            value={customer.customerName}
            onChange={(event) => {
              customer.setCustomerName(event.target.value);
              customer.setSuggestionsOpen(true);
            }}
            onFocus={keepOpen}
            onBlur={closeSoon}
            onKeyDown={(event) => {
              if (event.key === "Escape") customer.setSuggestionsOpen(false);
            }}
          />
          {customer.suggestions.length > 0 ? (
            <ul role="listbox" aria-label={T.suggestions} className="absolute z-10 mt-1 w-full rounded border bg-background shadow">
              {customer.suggestions.map((suggestion) => (
                <li
                  key={suggestion.id}
                  role="option"
                  aria-selected={false}
                  className="cursor-pointer px-2 py-1 text-sm hover:bg-muted"
                  // Chosen before the field's blur closes the list.
                  onMouseDown={(event) => {
                    event.preventDefault();
                    customer.linkCustomer(suggestion);
                  }}
                >
                  {customerDisplayName({ name: suggestion.name, phone: suggestion.phone })}
                </li>
              ))}
            </ul>
          ) : null}
        </div>
        <Input
          aria-label={BILL_EDITOR_TEXTS.customerPhone}
          placeholder={BILL_EDITOR_TEXTS.customerPhone}
          inputMode="tel"
          autoComplete="off"
          value={customer.customerPhone}
          onChange={(event) => {
            customer.setCustomerPhone(event.target.value);
            customer.setSuggestionsOpen(true);
          }}
          onFocus={keepOpen}
          onBlur={closeSoon}
        />
        {full ? (
          <>
            <Input
              aria-label={T.customerGstin}
              placeholder={T.customerGstin}
              autoComplete="off"
              value={customer.customerGstin}
              onChange={(event) => customer.setCustomerGstin(gstinInput(event.target.value))}
            />
            <Input
              aria-label={T.billingAddress}
              placeholder={T.billingAddress}
              value={customer.customerAddress}
              onChange={(event) => customer.setCustomerAddress(event.target.value)}
            />
          </>
        ) : null}
      </div>
      {customer.selectedCustomer ? (
        <div className="flex items-center gap-2 text-sm">
          <span data-testid="bill-customer-linked">{T.linkedCustomer(customer.selectedCustomer.name)}</span>
          <Button type="button" size="sm" variant="ghost" onClick={customer.unlinkCustomer}>
            {T.unlinkCustomer}
          </Button>
        </div>
      ) : null}
      <EngagementPanel customer={customer} billTotalRupees={billTotalRupees} money={money} />
      <MembershipPanel customer={customer} money={money} onMessage={onMessage} />
      {customer.giftCardsModuleOn ? (
        <div className="flex items-center gap-2 text-sm">
          <Button type="button" size="sm" variant="outline" onClick={() => setGiftCardOpen(true)}>
            {ENGAGEMENT_PANEL_TEXTS.redeemGiftCard}
          </Button>
          {customer.benefits.giftCardCode ? (
            <span data-testid="bill-gift-card">{ENGAGEMENT_PANEL_TEXTS.giftCardApplied(customer.benefits.giftCardCode)}</span>
          ) : null}
          <GiftCardDialog
            orgId={orgId}
            open={giftCardOpen}
            onOpenChange={setGiftCardOpen}
            appliedCode={customer.benefits.giftCardCode}
            onApply={customer.setGiftCardCode}
            money={money}
          />
        </div>
      ) : null}
    </section>
  );
}
