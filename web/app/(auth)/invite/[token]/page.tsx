import { Suspense } from "react";

import { PageLoading } from "@/components/ui/page-loading";
import { staticParams } from "@/lib/shell/static-params";

import { InviteClient } from "./invite-client";

export const dynamicParams = false;

export function generateStaticParams() {
  return staticParams("token");
}

export default function InvitePage() {
  return (
    <Suspense fallback={<PageLoading />}>
      <InviteClient />
    </Suspense>
  );
}
