"use client";
// "Trace & lookup": the barcode lookup above the trace reports.
import { PageContainer } from "@/components/ui/page-container";
import { PageHeader } from "@/components/ui/page-header";
import { useWholesalePackagingFlags } from "@/hooks/use-wholesale-packaging-flags";
import { TRACE_TEXTS } from "@/lib/warehouse/warehouse-trace";

import { WarehouseBarcodeLookup } from "./warehouse-barcode-lookup";
import { WarehouseTraceReports } from "./warehouse-trace-reports";

export function WarehouseTracePage() {
  const { bundleSuppliersEnabled } = useWholesalePackagingFlags();
  return (
    <PageContainer width="wide">
      <PageHeader title={TRACE_TEXTS.title} description={TRACE_TEXTS.intro} />
      <div className="flex flex-col gap-6">
        <WarehouseBarcodeLookup suppliersOn={bundleSuppliersEnabled} />
        <WarehouseTraceReports suppliersOn={bundleSuppliersEnabled} />
      </div>
    </PageContainer>
  );
}
