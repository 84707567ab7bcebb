import { PagePlaceholder } from "@/components/page-placeholder";

export default function MembersSettingsPage() {
  return <PagePlaceholder title="Team members" />;
}
