"use client";
// The cart: one row per line with its quantity steppers and amount.
import { Minus, Plus } from "lucide-react";

import { Button } from "@/components/ui/button";
import { BILL_EDITOR_TEXTS } from "@/lib/billing/bill-editor";
import { type CartLine, formatItemCount, lineTotalRupees, saleQtyTotal } from "@/lib/billing/cart";
import { isExchangeInLine } from "@/lib/billing/line-amounts";
import { cartLineTitle } from "@/lib/invoices/item-texts";
import { cn } from "@/lib/utils";

export interface CartSectionProps {
  lines: readonly CartLine[];
  stepLine: (line: CartLine, step: number) => void;
  money: (rupees: number) => string;
}

export function CartSection({ lines, stepLine, money }: CartSectionProps) {
  return (
    <section aria-label="Cart" className="flex flex-col gap-1">
      <p className="text-sm font-medium" data-testid="billing-item-count">
        {formatItemCount(saleQtyTotal(lines))}
      </p>
      {lines.length === 0 ? <p className="text-muted-foreground text-sm">{BILL_EDITOR_TEXTS.cartEmpty}</p> : null}
      <ul className="flex flex-col gap-1">
        {lines.map((line) => {
          const returned = isExchangeInLine(line);
          return (
          <li
            key={line.id}
            className={cn("flex items-center gap-2 text-sm", returned && "rounded border border-dashed border-amber-500 bg-amber-50 px-1 text-amber-900")}
            data-testid="cart-line"
            data-returned={returned ? "true" : undefined}
          >
            {returned ? (
              <span className="rounded bg-amber-200 px-1 text-xs font-semibold uppercase" data-testid="cart-line-returned">
                {BILL_EDITOR_TEXTS.returnedLine}
              </span>
            ) : null}
            <span className="flex-1" data-testid="cart-line-name">
              {cartLineTitle({ ...line })}
            </span>
            <Button type="button" size="icon" variant="ghost" aria-label={BILL_EDITOR_TEXTS.decrease(line.name)} onClick={() => stepLine(line, -1)}>
              <Minus aria-hidden />
            </Button>
            <span data-testid="cart-line-qty">{line.qty}</span>
            <Button type="button" size="icon" variant="ghost" aria-label={BILL_EDITOR_TEXTS.increase(line.name)} onClick={() => stepLine(line, 1)}>
              <Plus aria-hidden />
            </Button>
            <span className="w-24 text-right" data-testid="cart-line-amount">
              {returned ? `−${money(lineTotalRupees(line))}` : money(lineTotalRupees(line))}
            </span>
          </li>
          );
        })}
      </ul>
    </section>
  );
}
