import type { ReactNode } from "react";

import { AuthLayoutClient } from "@/components/app-shell";

export default function SignInLayout({ children }: { children: ReactNode }) {
  return <AuthLayoutClient>{children}</AuthLayoutClient>;
}
