import type { ReactNode } from "react";

import { OpsAuthGate } from "@/components/app-shell/ops-auth-gate";

export default function OpsLayout({ children }: { children: ReactNode }) {
  return <OpsAuthGate>{children}</OpsAuthGate>;
}
