import { PagePlaceholder } from "@/components/page-placeholder";

export default function StorageSettingsPage() {
  return <PagePlaceholder title="Storage & sync" />;
}
