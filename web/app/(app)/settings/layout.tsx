import type { ReactNode } from "react";

import { SettingsNavGrid } from "@/components/settings/settings-nav-grid";
import { PageContainer } from "@/components/ui/page-container";

export default function SettingsLayout({ children }: { children: ReactNode }) {
  return (
    <PageContainer>
      <SettingsNavGrid />
      {children}
    </PageContainer>
  );
}
