import { PagePlaceholder } from "@/components/page-placeholder";
import { staticParams } from "@/lib/static-params";

export const dynamicParams = false;

export function generateStaticParams() {
  return staticParams("token");
}

export default function ProjectInvitePage() {
  return <PagePlaceholder title="Work order invitation" />;
}
