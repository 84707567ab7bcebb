import { Suspense } from "react";

import { PartyOrdersPage } from "@/components/wholesale/party-orders-page";

export default function PartyOrdersRoute() {
  return (
    <Suspense>
      <PartyOrdersPage />
    </Suspense>
  );
}
