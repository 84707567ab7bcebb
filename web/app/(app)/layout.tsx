import type { ReactNode } from "react";

import { AppLayoutClient } from "@/components/app-shell";

export default function SignedInLayout({ children }: { children: ReactNode }) {
  return <AppLayoutClient>{children}</AppLayoutClient>;
}
