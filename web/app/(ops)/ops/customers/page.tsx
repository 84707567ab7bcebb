import { PagePlaceholder } from "@/components/page-placeholder";

export default function OpsOrganizationsPage() {
  return <PagePlaceholder title="Organizations" />;
}
