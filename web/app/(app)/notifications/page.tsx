import { PagePlaceholder } from "@/components/page-placeholder";

export default function NotificationsPage() {
  return <PagePlaceholder title="Notifications" />;
}
