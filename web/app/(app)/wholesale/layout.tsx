import type { ReactNode } from "react";

import { WholesaleOfficeGate } from "@/components/wholesale/wholesale-office-gate";
import { WholesaleSubnav } from "@/components/wholesale/wholesale-subnav";

export default function WholesaleLayout({ children }: { children: ReactNode }) {
  return (
    <WholesaleOfficeGate>
      <WholesaleSubnav />
      {children}
    </WholesaleOfficeGate>
  );
}
