import { Suspense } from "react";

import { OpsOrganizationPage } from "@/components/ops/ops-organization-page";
import { staticParams } from "@/lib/shell/static-params";

export const dynamicParams = false;

export function generateStaticParams() {
  return staticParams("id");
}

export default function OpsOrganizationRoute() {
  return (
    <Suspense>
      <OpsOrganizationPage />
    </Suspense>
  );
}
