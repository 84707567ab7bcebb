"use client";
// "Redeem gift card": a code looked up on the server, then kept on the bill
// for the quote and the sale, or cleared.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { ENGAGEMENT_PANEL_TEXTS as T, giftCardCodeInput, giftCardLookupRefusal } from "@/lib/billing/engagement-rules";

import { customerReads } from "./customer-reads";

export interface GiftCardDialogProps {
  orgId: string | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  appliedCode: string;
  onApply: (code: string) => void;
  money: (rupees: number) => string;
}

export function GiftCardDialog({ orgId, open, onOpenChange, appliedCode, onApply, money }: GiftCardDialogProps) {
  const queryClient = useQueryClient();
  const [code, setCode] = useState(appliedCode);
  const [found, setFound] = useState<{ code: string; balanceRupees: number | null } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const lookup = async () => {
    const wanted = code.trim();
    const refusal = giftCardLookupRefusal(wanted);
    setFound(null);
    setError(refusal);
    if (refusal || !orgId) return;
    setBusy(true);
    try {
      const card = await queryClient.fetchQuery(customerReads.giftCard(orgId, wanted));
      if (!card) {
        setError(T.giftCardNotFound);
        return;
      }
      const balance = Number(card.balanceRupees);
      setFound({ code: wanted, balanceRupees: Number.isFinite(balance) ? balance : null });
    } catch {
      setError(T.giftCardNotFound);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (next) {
          setCode(appliedCode);
          setFound(null);
          setError(null);
        }
        onOpenChange(next);
      }}
    >
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{T.redeemGiftCard}</DialogTitle>
        </DialogHeader>
        <div className="flex gap-2">
          <Input
            aria-label={T.giftCardCode}
            placeholder={T.giftCardCode}
            value={code}
            autoComplete="off"
            onChange={(event) => {
              setCode(giftCardCodeInput(event.target.value));
              setFound(null);
            }}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                void lookup();
              }
            }}
          />
          <Button type="button" variant="outline" disabled={busy} onClick={() => void lookup()}>
            {T.lookup}
          </Button>
        </div>
        {error ? (
          <p role="alert" className="text-sm text-destructive" data-testid="gift-card-error">
            {error}
          </p>
        ) : null}
        {found ? (
          <p className="text-sm" data-testid="gift-card-found">
            {found.code}
            {found.balanceRupees !== null ? ` · ${T.giftCardBalance(money(found.balanceRupees))}` : ""}
          </p>
        ) : null}
        <DialogFooter>
          {appliedCode ? (
            <Button
              type="button"
              variant="ghost"
              onClick={() => {
                onApply("");
                onOpenChange(false);
              }}
            >
              {T.clearGiftCard}
            </Button>
          ) : null}
          <Button
            type="button"
            disabled={!found}
            onClick={() => {
              if (!found) return;
              onApply(found.code);
              onOpenChange(false);
            }}
          >
            {T.applyGiftCard}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
