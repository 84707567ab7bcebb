import { PagePlaceholder } from "@/components/page-placeholder";
import { staticParams } from "@/lib/shell/static-params";

export const dynamicParams = false;

export function generateStaticParams() {
  return staticParams("id");
}

export default function OpsOrganizationPage() {
  return <PagePlaceholder title="Organization" />;
}
