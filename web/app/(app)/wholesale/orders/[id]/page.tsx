import { Suspense } from "react";

import { OrderDetailPage } from "@/components/wholesale/order-detail-page";
import { staticParams } from "@/lib/shell/static-params";

export const dynamicParams = false;

export function generateStaticParams() {
  return staticParams("id");
}

export default function PartyOrderRoute() {
  return (
    <Suspense>
      <OrderDetailPage />
    </Suspense>
  );
}
