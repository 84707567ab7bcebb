import { Suspense } from "react";

import { ScanPackPage } from "@/components/warehouse/scan-pack-page";

export default function ScanAndPackPage() {
  return (
    <Suspense>
      <ScanPackPage />
    </Suspense>
  );
}
