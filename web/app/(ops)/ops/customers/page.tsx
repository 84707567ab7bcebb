import { Suspense } from "react";

import { OpsOrganizationsPage } from "@/components/ops/ops-pages";

export default function OpsOrganizationsRoute() {
  return (
    <Suspense>
      <OpsOrganizationsPage />
    </Suspense>
  );
}
