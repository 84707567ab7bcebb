import { PagePlaceholder } from "@/components/page-placeholder";

export default function ProfileSettingsPage() {
  return <PagePlaceholder title="Profile" />;
}
