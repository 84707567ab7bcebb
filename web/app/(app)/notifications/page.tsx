import { NotificationsView } from "@/components/app-shell/notifications-view";

export default function NotificationsPage() {
  return <NotificationsView />;
}
