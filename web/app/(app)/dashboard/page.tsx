import { DashboardPage } from "@/components/dashboard/dashboard-page";

export default function DashboardRoute() {
  return <DashboardPage />;
}
