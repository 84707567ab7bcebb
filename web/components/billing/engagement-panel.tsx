"use client";
// The linked customer's benefits on the bill (membership mark, loyalty
// points, wallet, gift cards) and the membership panel (member texts, the
// enrolment or upgrade switch, the card number).
import { useState } from "react";

import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Switch } from "@/components/ui/switch";
import { BILL_EDITOR_TEXTS } from "@/lib/billing/bill-editor";
import {
  ENGAGEMENT_PANEL_TEXTS as T,
  maxWalletPaymentRupees,
  membershipPanelView,
  normalizeMembershipCardNumber,
  physicalCardRule,
} from "@/lib/billing/engagement-rules";
import { indianLocalMobileDigits } from "@/lib/vocabulary/validation";

import type { BillCustomer } from "./use-bill-customer";

const EXPIRY_FORMAT = new Intl.DateTimeFormat("en-IN", { day: "2-digit", month: "short", year: "numeric" });

function expiryText(iso: string | null): string | null {
  if (!iso) return null;
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? null : EXPIRY_FORMAT.format(date);
}

interface PanelProps {
  customer: BillCustomer;
  billTotalRupees: number;
  money: (rupees: number) => string;
}

export function EngagementPanel({ customer, billTotalRupees, money }: PanelProps) {
  const [editing, setEditing] = useState<"loyalty" | "wallet" | null>(null);
  const engagement = customer.engagement;
  if (!customer.engagementShown || !engagement) return null;
  const { membership, loyalty, wallet } = engagement;
  const points = customer.loyaltyRedeemPoints;
  const walletUsed = customer.walletPaymentFor(billTotalRupees);
  const expiry = expiryText(membership.expiresAt);
  const memberLabel = membership.status !== "NONE" ? (membership.discountLabel ?? membership.name) : null;

  return (
    <section aria-label={T.engagement} className="flex flex-col gap-1 rounded border p-2 text-sm" data-testid="engagement-panel">
      <div className="flex flex-wrap items-center gap-2">
        {memberLabel ? <span data-testid="engagement-membership">{memberLabel}</span> : null}
        {membership.status === "EXPIRED" ? (
          <span className="text-destructive">{T.membershipExpired}</span>
        ) : expiry && membership.status !== "NONE" && !membership.isLifetime ? (
          <span className="text-muted-foreground">{T.expires(expiry)}</span>
        ) : null}
        {loyalty.enabled ? (
          <Button type="button" size="sm" variant={editing === "loyalty" ? "default" : "outline"} onClick={() => setEditing(editing === "loyalty" ? null : "loyalty")}>
            {T.loyalty} {T.loyaltyPoints(loyalty.balancePoints)}
            {points > 0 ? ` ${T.loyaltyUsed(points)}` : ""}
          </Button>
        ) : null}
        {wallet.enabled ? (
          <Button type="button" size="sm" variant={editing === "wallet" ? "default" : "outline"} onClick={() => setEditing(editing === "wallet" ? null : "wallet")}>
            {T.wallet} {money(wallet.balanceRupees)}
            {walletUsed > 0 ? ` ${T.walletUsed(money(walletUsed))}` : ""}
          </Button>
        ) : null}
        {customer.giftCardsModuleOn ? <span data-testid="engagement-gift-cards">{T.giftCards(engagement.giftCards.length)}</span> : null}
      </div>
      {editing === "loyalty" && loyalty.enabled ? (
        <div className="flex flex-wrap items-center gap-2" role="group" aria-label={T.useLoyaltyPoints}>
          <span>{T.useLoyaltyPoints}</span>
          <Input aria-label={T.pointsToRedeem} className="w-28" inputMode="numeric" value={customer.benefits.loyaltyText} onChange={(event) => customer.setLoyaltyText(event.target.value)} />
          <Button type="button" size="sm" variant="outline" onClick={() => customer.setLoyaltyText(String(loyalty.balancePoints))}>
            {T.useAll}
          </Button>
          <Button type="button" size="sm" variant="ghost" onClick={() => customer.setLoyaltyText("0")}>
            {T.clearRedemption}
          </Button>
        </div>
      ) : null}
      {editing === "wallet" && wallet.enabled ? (
        <div className="flex flex-wrap items-center gap-2" role="group" aria-label={T.payFromWallet}>
          <span>{T.payFromWallet}</span>
          <Input aria-label={T.walletAmount} className="w-28" inputMode="decimal" value={customer.benefits.walletText} onChange={(event) => customer.setWalletText(event.target.value)} />
          <Button
            type="button"
            size="sm"
            variant="outline"
            onClick={() => customer.setWalletText(maxWalletPaymentRupees(wallet.balanceRupees, billTotalRupees).toFixed(2))}
          >
            {T.useMax}
          </Button>
          <Button type="button" size="sm" variant="ghost" onClick={() => customer.setWalletText("0")}>
            {T.clearWalletPayment}
          </Button>
        </div>
      ) : null}
    </section>
  );
}

export function MembershipPanel({ customer, money, onMessage }: Omit<PanelProps, "billTotalRupees"> & { onMessage: (text: string | null) => void }) {
  if (!customer.membershipModuleOn || customer.membershipLoading) return null;
  const view = membershipPanelView({
    programme: customer.programmeFailed ? null : customer.programme,
    engagement: customer.engagement,
    qualifies: customer.qualifiesForMembership,
    formatMoney: money,
  });
  const choice = customer.benefits.membership;
  const card = physicalCardRule(customer.programme);

  const toggle = (on: boolean, mode: "enroll" | "upgrade", type: "YEARLY" | "LIFETIME") => {
    if (on && !customer.qualifiesForMembership) {
      onMessage(
        customer.selectedCustomerId || indianLocalMobileDigits(customer.customerPhone) ? BILL_EDITOR_TEXTS.enterCustomerName : BILL_EDITOR_TEXTS.enterMobileFirst,
      );
      return;
    }
    customer.setMembership({ ...choice, mode: on ? mode : "off", type });
  };

  const cardField = (
    <label className="flex items-center gap-2">
      <span>
        {T.cardNumber}
        {card.required ? T.requiredMark : ""}
      </span>
      <Input
        aria-label={T.cardNumber}
        className="w-48"
        value={choice.cardNumber}
        onChange={(event) => customer.setMembership({ ...choice, cardNumber: normalizeMembershipCardNumber(event.target.value) })}
      />
    </label>
  );

  let body: React.ReactNode = null;
  switch (view.kind) {
    case "no-programme":
      body = (
        <a className="underline" href="/engagement/">
          {T.membershipPlans}
        </a>
      );
      break;
    case "off":
      body = <span>{T.membershipOff}</span>;
      break;
    case "lifetime-member":
      body = <span>{view.text}</span>;
      break;
    case "yearly-member":
      body = (
        <>
          <span>{view.text}</span>
          {view.upgrade ? (
            <label className="flex items-center gap-2">
              <Switch checked={choice.mode === "upgrade"} onCheckedChange={(on) => toggle(on, "upgrade", "LIFETIME")} aria-label={T.upgradeToExclusive} />
              {T.upgradeToExclusive} ({money(view.upgrade.feeRupees)})
            </label>
          ) : null}
          {view.cardField ? cardField : null}
        </>
      );
      break;
    case "enrol":
      body = (
        <>
          <label className="flex items-center gap-2">
            <Switch checked={choice.mode === "enroll"} onCheckedChange={(on) => toggle(on, "enroll", view.type)} aria-label={view.label} />
            {view.label}
          </label>
          {view.cardField && choice.mode === "enroll" ? cardField : null}
        </>
      );
      break;
    case "none":
      return null;
  }
  return (
    <div className="flex flex-wrap items-center gap-2 text-sm" data-testid="membership-panel">
      {body}
    </div>
  );
}
