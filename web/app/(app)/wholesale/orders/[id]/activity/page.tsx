import { Suspense } from "react";

import { OrderActivityPage } from "@/components/wholesale/order-activity-page";
import { staticParams } from "@/lib/shell/static-params";

export const dynamicParams = false;

export function generateStaticParams() {
  return staticParams("id");
}

export default function PartyOrderActivityRoute() {
  return (
    <Suspense>
      <OrderActivityPage />
    </Suspense>
  );
}
