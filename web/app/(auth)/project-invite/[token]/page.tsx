import { Suspense } from "react";

import { PageLoading } from "@/components/ui/page-loading";
import { staticParams } from "@/lib/shell/static-params";

import { ProjectInviteClient } from "./project-invite-client";

export const dynamicParams = false;

export function generateStaticParams() {
  return staticParams("token");
}

export default function ProjectInvitePage() {
  return (
    <Suspense fallback={<PageLoading />}>
      <ProjectInviteClient />
    </Suspense>
  );
}
