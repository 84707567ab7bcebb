import type { ReactNode } from "react";

import { WarehouseModeBootstrap } from "@/components/warehouse/warehouse-mode-bootstrap";

export default function WarehouseLayout({ children }: { children: ReactNode }) {
  return (
    <>
      <WarehouseModeBootstrap />
      {children}
    </>
  );
}
