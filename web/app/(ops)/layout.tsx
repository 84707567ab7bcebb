import type { ReactNode } from "react";

import { OpsAuthGate } from "@/components/app-shell/ops-auth-gate";
import { OpsLayout } from "@/components/ops/ops-layout";

export default function OpsRouteLayout({ children }: { children: ReactNode }) {
  return (
    <OpsAuthGate>
      <OpsLayout>{children}</OpsLayout>
    </OpsAuthGate>
  );
}
