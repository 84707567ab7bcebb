import { PagePlaceholder } from "@/components/page-placeholder";

export default function OrganizationSettingsPage() {
  return <PagePlaceholder title="Business profile" />;
}
