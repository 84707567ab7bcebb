"use client";
// "Fix problems": the server's list of what needs fixing, each with a link
// into the app (only an in-app path, placed under the shop branch), and the
// credit-note backfill for returns without one.
import { useMutation, useQuery } from "@tanstack/react-query";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { creditNoteBackfillToast, FIX_TEXTS, fixItemHref, RETURN_NOTE_ITEM_ID, type CreditNoteBackfill } from "@/lib/books/books-overview";
import { BOOKS_PATHS, type FixQueue } from "@/lib/books/books-reports";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";

import { errorMessage, useBooksOrg, useReloadBooks } from "./books-queries";

export function FixQueueSection() {
  const { orgId, can } = useBooksOrg();
  const { toast } = useToast();
  const reload = useReloadBooks();
  const { branchKey } = useShopBranchKey();
  const queue = useQuery({
    queryKey: queryKeys.modules.books.fixQueue(orgId),
    queryFn: () => apiFetch<FixQueue>(BOOKS_PATHS.fixQueue),
    enabled: orgId !== "",
    retry: false,
  });
  const backfill = useMutation({
    mutationFn: () => apiFetch<CreditNoteBackfill>(BOOKS_PATHS.creditNoteBackfill, { method: "POST", body: "{}" }),
    onSuccess: async (answer) => {
      toast(creditNoteBackfillToast(answer));
      await reload();
    },
    onError: (error) => toast({ title: FIX_TEXTS.backfillFailed, description: errorMessage(error, FIX_TEXTS.backfillFailed), variant: "destructive" }),
  });
  const items = queue.data?.items ?? [];
  return (
    <Card data-testid="fix-queue">
      <CardHeader>
        <CardTitle>{FIX_TEXTS.heading}</CardTitle>
        <p className="text-sm text-neutral-600">{items.length === 0 ? FIX_TEXTS.nothing : FIX_TEXTS.some(items.length)}</p>
      </CardHeader>
      <CardContent className="space-y-3">
        {queue.isError ? <p className="text-sm text-red-700">{FIX_TEXTS.loadFailed}</p> : null}
        {queue.isSuccess && items.length === 0 ? <p className="text-sm">{FIX_TEXTS.allGood}</p> : null}
        {items.map((item) => {
          const href = fixItemHref(item.actionHref, branchKey);
          return (
            <div key={item.id} className="space-y-1 rounded-md border p-3" data-testid="fix-item" data-item={item.id}>
              <div className="flex flex-wrap items-center gap-2">
                <p className="font-medium">{item.title}</p>
                <Badge variant={item.severity === "blocker" ? "destructive" : "secondary"}>{item.severity === "blocker" ? FIX_TEXTS.mustFix : FIX_TEXTS.shouldFix}</Badge>
              </div>
              <p className="text-sm text-neutral-600">{item.detail}</p>
              <div className="flex flex-wrap items-center gap-3">
                {href && item.actionLabel ? (
                  <AppLink className="text-sm text-sky-700 underline dark:text-sky-400" href={href}>
                    {item.actionLabel}
                  </AppLink>
                ) : null}
                {item.id === RETURN_NOTE_ITEM_ID && can("accounts.journal") ? (
                  <Button size="sm" variant="outline" disabled={backfill.isPending} onClick={() => backfill.mutate()}>
                    {FIX_TEXTS.backfill}
                  </Button>
                ) : null}
              </div>
            </div>
          );
        })}
      </CardContent>
    </Card>
  );
}
