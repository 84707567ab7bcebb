"use client";
// The engagement cards of a customer profile: membership (enrol and renew
// sell a bill), loyalty with its ledger, wallet with top-up, gift cards.
import { useQuery } from "@tanstack/react-query";
import { useRef, useState } from "react";

import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { membershipSoldSchema } from "@/lib/contract/local-routes-contract";
import { API_HEADERS } from "@/lib/contract/server-contract";
import {
  CUSTOMER_PROFILE_TEXTS as T,
  giftCardLine,
  ledgerLine,
  loyaltyBalance,
  MEMBERSHIP_PROGRAM_PATH,
  MEMBERSHIP_SELL_PATH,
  MEMBERSHIP_TYPE_OPTIONS,
  membershipCard,
  membershipFeeToSend,
  membershipSellBody,
  topUpAmount,
  walletCard,
  WALLET_TOP_UP_PATH,
  type CustomerEngagement,
  type EngagementGate,
  type LoyaltyLedgerEntry,
  type MembershipProgram,
  type MembershipType,
} from "@/lib/customers/customer-profile";
import { formatRupees } from "@/lib/money/money";
import { useAuthStore } from "@/lib/session/auth-store";

import { NativeSelect } from "@/components/ui/native-select";

/** One key per attempt: a second press (or a repeat after a lost answer) is the same sale. */
function newAttemptKey(): string {
  return crypto.randomUUID();
}

function writeInit(body: unknown, key: string): RequestInit {
  return {
    method: "POST",
    headers: { "Content-Type": "application/json", [API_HEADERS.idempotencyKey]: key },
    body: JSON.stringify({ ...(body as Record<string, unknown>), clientId: key }),
  };
}

export function GatedCard({ title, gate, children }: { title: string; gate: EngagementGate; children: React.ReactNode }) {
  if (gate === "hidden") return null;
  return (
    <Card data-testid="engagement-card">
      <CardHeader>
        <CardTitle>{title}</CardTitle>
      </CardHeader>
      <CardContent className="space-y-2 text-sm">{gate === "denied" ? <p className="text-neutral-500">{T.noPermission(title)}</p> : children}</CardContent>
    </Card>
  );
}

interface MembershipCardProps {
  customerId: string;
  engagement: CustomerEngagement | undefined;
  loading: boolean;
  canCreate: boolean;
  canRenew: boolean;
  onError: (error: unknown, fallback: string) => void;
  onSold: (saleId: string, invoiceKind: "TAX" | "RETAIL") => void;
}

export function MembershipCardBody({ customerId, engagement, loading, canCreate, canRenew, onError, onSold }: MembershipCardProps) {
  const [dialog, setDialog] = useState<"enroll" | "renew" | null>(null);
  const [type, setType] = useState<MembershipType>("YEARLY");
  const [fee, setFee] = useState("");
  const [running, setRunning] = useState(false);
  const attemptKey = useRef<string>("");
  const orgId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const program = useQuery({
    queryKey: queryKeys.modules.shop.engagement(orgId, "membership-program"),
    queryFn: () => apiFetch<MembershipProgram>(MEMBERSHIP_PROGRAM_PATH),
    staleTime: 60_000,
  });
  if (loading) return <p className="text-neutral-500">{T.loadingMembership}</p>;
  const card = membershipCard(engagement?.membership, { canCreate, canRenew });

  function open(action: "enroll" | "renew") {
    attemptKey.current = newAttemptKey();
    setType("YEARLY");
    setFee("");
    setDialog(action);
  }

  async function sell() {
    if (!dialog || running) return;
    const action = dialog;
    const chosenType = action === "renew" ? "YEARLY" : type;
    const amount = membershipFeeToSend(fee, program.data, action, chosenType);
    if (amount === "invalid") {
      onError(new Error(T.sellFailed), T.sellFailed);
      return;
    }
    const membershipId = engagement?.membership?.membershipId ?? null;
    setRunning(true);
    try {
      const answer = membershipSoldSchema.parse(
        await apiFetch<unknown>(
          MEMBERSHIP_SELL_PATH,
          writeInit(membershipSellBody(customerId, action, chosenType, amount, membershipId), attemptKey.current),
        ),
      );
      setDialog(null);
      onSold(answer.sale.id, answer.sale.invoiceKind);
    } catch (error) {
      onError(error, T.sellFailed);
    } finally {
      setRunning(false);
    }
  }

  return (
    <>
      {card.kind === "none" ? (
        <div className="flex items-center justify-between gap-2">
          <p>{T.noMembership}</p>
          {card.canEnroll ? (
            <Button size="sm" onClick={() => open("enroll")}>
              {T.enroll}
            </Button>
          ) : null}
        </div>
      ) : (
        <div className="space-y-1">
          <div className="flex flex-wrap items-center gap-2">
            <Badge variant={card.tone}>{card.status}</Badge>
            {card.number ? <span className="font-medium">{card.number}</span> : null}
            {card.card ? <span className="text-neutral-500">{card.card}</span> : null}
          </div>
          {card.plan ? <p>{card.plan}</p> : null}
          {card.discount ? <p className="text-neutral-600">{card.discount}</p> : null}
          <p className="text-neutral-600">{card.term}</p>
          {card.canRenew ? (
            <Button size="sm" variant="outline" onClick={() => open("renew")}>
              {T.renew}
            </Button>
          ) : null}
        </div>
      )}
      <Dialog open={dialog !== null} onOpenChange={(next) => (!next && !running ? setDialog(null) : undefined)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{dialog === "renew" ? T.renewTitle : T.sellTitle}</DialogTitle>
          </DialogHeader>
          <div className="space-y-3">
            {dialog === "enroll" ? <NativeSelect label={T.type} value={type} options={MEMBERSHIP_TYPE_OPTIONS} onChange={setType} /> : null}
            <div className="space-y-1">
              <Label htmlFor="membership-fee">{T.fee}</Label>
              <Input id="membership-fee" inputMode="decimal" placeholder={T.feeHint} value={fee} onChange={(event) => setFee(event.target.value)} />
            </div>
          </div>
          <DialogFooter>
            <Button onClick={() => void sell()} disabled={running}>
              {running ? T.working : dialog === "renew" ? T.renewBill : T.createBill}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}

export function LoyaltyCardBody({
  engagement,
  loading,
  ledger,
  ledgerLoading,
}: {
  engagement: CustomerEngagement | undefined;
  loading: boolean;
  ledger: LoyaltyLedgerEntry[] | undefined;
  ledgerLoading: boolean;
}) {
  if (loading) return <p className="text-neutral-500">{T.loadingLoyalty}</p>;
  const loyalty = engagement?.loyalty;
  if (!loyalty?.enabled) return <p className="text-neutral-500">{T.loyaltyOff}</p>;
  const balance = loyaltyBalance(loyalty);
  return (
    <div className="space-y-2">
      <div className="flex items-baseline justify-between">
        <span className="text-neutral-600">{T.balance}</span>
        <span className="font-semibold">
          {balance.points}
          {balance.approx ? <span className="ml-2 text-xs font-normal text-neutral-500">{balance.approx}</span> : null}
        </span>
      </div>
      <div className="flex justify-between text-neutral-600">
        <span>{T.lifetimeEarned}</span>
        <span>{loyalty.lifetimeEarned ?? 0}</span>
      </div>
      <div className="flex justify-between text-neutral-600">
        <span>{T.lifetimeRedeemed}</span>
        <span>{loyalty.lifetimeRedeemed ?? 0}</span>
      </div>
      <p className="pt-2 font-medium">{T.recentActivity}</p>
      {ledgerLoading ? (
        <p className="text-neutral-500">{T.loadingLedger}</p>
      ) : !ledger || ledger.length === 0 ? (
        <p className="text-neutral-500">{T.noLedger}</p>
      ) : (
        <ul className="space-y-1">
          {ledger.map((entry) => {
            const line = ledgerLine(entry);
            return (
              <li key={entry.id} className="flex items-start justify-between gap-2" data-testid="ledger-entry">
                <div>
                  <p>{line.title}</p>
                  <p className="text-xs text-neutral-500">{line.when}</p>
                </div>
                <div className="text-right">
                  <p className={line.tone === "positive" ? "text-emerald-700" : line.tone === "negative" ? "text-red-600" : ""}>{line.points}</p>
                  <p className="text-xs text-neutral-500">{line.balance}</p>
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

export function WalletCardBody({
  customerId,
  engagement,
  loading,
  canTopUp,
  onError,
  onToppedUp,
}: {
  customerId: string;
  engagement: CustomerEngagement | undefined;
  loading: boolean;
  canTopUp: boolean;
  onError: (error: unknown, fallback: string) => void;
  /** After a top-up, with the sentence that confirms it. */
  onToppedUp: (confirmation: string) => void;
}) {
  const [open, setOpen] = useState(false);
  const [amount, setAmount] = useState("");
  const [running, setRunning] = useState(false);
  const attemptKey = useRef("");
  if (loading) return <p className="text-neutral-500">{T.loadingWallet}</p>;
  const wallet = walletCard(engagement?.wallet, canTopUp);
  if (!wallet.active) return <p className="text-neutral-500">{T.walletOff}</p>;
  const rupees = topUpAmount(amount);

  async function topUp() {
    if (rupees === null || running) return;
    setRunning(true);
    try {
      await apiFetch(WALLET_TOP_UP_PATH, writeInit({ customerId, amountRupees: rupees, paymentMethod: "CASH" }, attemptKey.current));
      setOpen(false);
      onToppedUp(T.toppedUp(formatRupees(rupees)));
    } catch (error) {
      onError(error, T.topUpFailed);
    } finally {
      setRunning(false);
    }
  }

  return (
    <>
      <div className="flex items-center justify-between">
        <span className="text-neutral-600">{T.balance}</span>
        <span className="font-semibold">{wallet.balance}</span>
      </div>
      {wallet.canTopUp ? (
        <Button
          size="sm"
          variant="outline"
          onClick={() => {
            attemptKey.current = newAttemptKey();
            setAmount("");
            setOpen(true);
          }}
        >
          {T.topUp}
        </Button>
      ) : null}
      <Dialog open={open} onOpenChange={(next) => (!next && !running ? setOpen(false) : undefined)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{T.topUpTitle}</DialogTitle>
          </DialogHeader>
          <div className="space-y-1">
            <Label htmlFor="wallet-amount">{T.amount}</Label>
            <Input id="wallet-amount" inputMode="decimal" placeholder={T.amountPlaceholder} value={amount} onChange={(event) => setAmount(event.target.value)} />
          </div>
          <DialogFooter>
            <Button onClick={() => void topUp()} disabled={rupees === null || running}>
              {T.addToWallet}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}

export function GiftCardsCardBody({ engagement, loading }: { engagement: CustomerEngagement | undefined; loading: boolean }) {
  if (loading) return <p className="text-neutral-500">{T.loadingGiftCards}</p>;
  const cards = engagement?.giftCards ?? [];
  if (cards.length === 0) return <p className="text-neutral-500">{T.noGiftCards}</p>;
  return (
    <ul className="space-y-2">
      {cards.map((card) => {
        const line = giftCardLine(card);
        return (
          <li key={card.id} className="flex items-center justify-between gap-2">
            <div>
              <p className="font-mono">{line.code}</p>
              {line.expires ? <p className="text-xs text-neutral-500">{line.expires}</p> : null}
            </div>
            <div className="flex items-center gap-2">
              <Badge variant={line.tone}>{line.status}</Badge>
              <span>{line.balance}</span>
            </div>
          </li>
        );
      })}
    </ul>
  );
}
