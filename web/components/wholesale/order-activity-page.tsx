"use client";
// The office's audit trail of one slip, always in English.
import { useEffect, useState } from "react";

import { AppLink } from "@/components/ui/app-link";
import { PageContainer } from "@/components/ui/page-container";
import { useToast } from "@/components/providers/toast-provider";
import { useRouteRecordId } from "@/hooks/use-route-record-id";
import { useAuthStore } from "@/lib/session/auth-store";
import { zonedDateTimeText } from "@/lib/vocabulary/zoned-dates";
import {
  activityActorText,
  activityDetailLines,
  activityQtyText,
  activityTypeCaption,
  orderActivityLabel,
  type OrderActivityEvent,
} from "@/lib/wholesale/order-activity";
import { fetchOrderActivity } from "@/lib/wholesale/order-client";
import { shortDraftNumber, type WholesaleOrder } from "@/lib/wholesale/order-model";
import { ORDER_PAGE_TEXTS as T } from "@/lib/wholesale/order-page-texts";

export function OrderActivityPage() {
  const id = useRouteRecordId();
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const timeZone = useAuthStore((state) => state.timezone);
  const { toast } = useToast();
  const [answer, setAnswer] = useState<{ order: WholesaleOrder; events: OrderActivityEvent[] } | null | "missing">(null);

  useEffect(() => {
    if (!orgId || !id) return;
    let live = true;
    void fetchOrderActivity(id)
      .then((found) => {
        if (live) setAnswer(found);
      })
      .catch((error: unknown) => {
        if (!live) return;
        toast({ title: T.activityFailed, description: error instanceof Error ? error.message : undefined, variant: "destructive" });
        setAnswer("missing");
      });
    return () => {
      live = false;
    };
  }, [orgId, id, toast]);

  if (answer === null) return <PageContainer><p className="text-sm text-neutral-500">{T.loadingActivity}</p></PageContainer>;
  if (answer === "missing") {
    return (
      <PageContainer>
        <p>{T.notFound}</p>
        <AppLink href="/wholesale/orders">{T.backToOrders}</AppLink>
      </PageContainer>
    );
  }
  return (
    <PageContainer>
      <AppLink href={`/wholesale/orders/${encodeURIComponent(answer.order.id)}`} className="text-sm text-sky-700">
        {T.orderDetail}
      </AppLink>
      <h1 className="mt-2 text-xl font-semibold">{shortDraftNumber(answer.order.orderNumber)}</h1>
      <p className="mb-4 text-sm text-neutral-500">{T.activityIntro}</p>
      {answer.events.length === 0 ? (
        <p className="text-sm text-neutral-500">{T.noActivity}</p>
      ) : (
        <ol className="flex flex-col gap-3">
          {answer.events.map((event) => {
            const qty = activityQtyText(event);
            return (
              <li key={event.id} className="rounded-md border border-neutral-200 p-3 dark:border-neutral-800">
                <p className="font-medium">{orderActivityLabel(event, "en")}</p>
                {qty ? <p className="text-sm">{qty}</p> : null}
                <p className="text-sm text-neutral-600 dark:text-neutral-400">{activityActorText(event)}</p>
                <p className="text-xs text-neutral-500">{zonedDateTimeText(event.createdAt, timeZone)}</p>
                <p className="text-xs tracking-wide text-neutral-500 uppercase">{activityTypeCaption(event.eventType)}</p>
                {activityDetailLines(event).map((line) => (
                  <p key={line} className="text-sm">
                    {line}
                  </p>
                ))}
              </li>
            );
          })}
        </ol>
      )}
    </PageContainer>
  );
}
