"use client";

import { useSearchParams } from "next/navigation";
import { Suspense, useEffect } from "react";

import { applyWarehouseAppModeFromQuery } from "@/lib/shell/warehouse-app-mode";

function ApplyFromQuery() {
  const search = useSearchParams()?.toString() ?? "";
  useEffect(() => {
    applyWarehouseAppModeFromQuery(new URLSearchParams(search));
  }, [search]);
  return null;
}

/** Turns the warehouse app mode on whenever a warehouse page's address asks for it. */
export function WarehouseModeBootstrap() {
  // The query is read on the client only; the static page renders nothing here.
  return (
    <Suspense fallback={null}>
      <ApplyFromQuery />
    </Suspense>
  );
}
