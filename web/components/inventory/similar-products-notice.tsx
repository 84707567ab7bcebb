"use client";

import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { formatPaise } from "@/lib/money/money";
import {
  MAX_SUMMARY_BADGES,
  SIMILAR_TEXTS,
  similarDetailText,
  similarInlineText,
  type SimilarProduct,
} from "@/lib/inventory/similar-products";

/** The inline warning under the name. */
export function SimilarProductsWarning({ matches }: { matches: readonly SimilarProduct[] }) {
  if (matches.length === 0) return null;
  return (
    <div role="status" data-testid="similar-warning" className="rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-100">
      <p className="font-medium">{SIMILAR_TEXTS.title}</p>
      <p>{similarInlineText(matches)}</p>
      <p className="text-xs">{SIMILAR_TEXTS.stillAdd}</p>
    </div>
  );
}

/** Asked on save while similar products exist. */
export function SimilarProductsConfirm({
  matches,
  open,
  onCancel,
  onContinue,
  onView,
}: {
  matches: readonly SimilarProduct[];
  open: boolean;
  onCancel: () => void;
  onContinue: () => void;
  onView: (match: SimilarProduct) => void;
}) {
  return (
    <Dialog open={open} onOpenChange={(next) => (next ? undefined : onCancel())}>
      <DialogContent data-testid="similar-confirm">
        <DialogHeader>
          <DialogTitle>{SIMILAR_TEXTS.title}</DialogTitle>
          <DialogDescription>{SIMILAR_TEXTS.confirmBody}</DialogDescription>
        </DialogHeader>
        <ul className="flex flex-col gap-3">
          {matches.map((match) => (
            <li key={match.productId} className="rounded-md border border-neutral-200 p-3 text-sm dark:border-neutral-800">
              <div className="flex items-baseline justify-between gap-2">
                <span className="font-medium">{match.name}</span>
                {match.sellPaise !== null ? <span>{formatPaise(match.sellPaise)}</span> : null}
              </div>
              <p className="text-xs text-neutral-500">{similarDetailText(match)}</p>
              {match.variantSummary.length > 0 ? (
                <div className="mt-1 flex flex-wrap gap-1">
                  {match.variantSummary.slice(0, MAX_SUMMARY_BADGES).map((summary) => (
                    <Badge key={summary} variant="outline">
                      {summary}
                    </Badge>
                  ))}
                </div>
              ) : null}
              <Button variant="link" size="sm" className="px-0" onClick={() => onView(match)}>
                {SIMILAR_TEXTS.viewExisting}
              </Button>
            </li>
          ))}
        </ul>
        <DialogFooter>
          <Button variant="outline" onClick={onCancel}>
            {SIMILAR_TEXTS.cancel}
          </Button>
          <Button onClick={onContinue}>{SIMILAR_TEXTS.continueSave}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
