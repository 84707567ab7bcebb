import { Suspense } from "react";

import { PayslipPage } from "@/components/staff/payslip-page";
import { staticParams } from "@/lib/shell/static-params";

export const dynamicParams = false;

export function generateStaticParams() {
  return staticParams("id");
}

export default function PayslipRoute() {
  return (
    <Suspense>
      <PayslipPage />
    </Suspense>
  );
}
