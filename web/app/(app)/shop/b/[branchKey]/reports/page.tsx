import { ReportsHubPage } from "@/components/reports/reports-hub-page";

export default function ReportsPage() {
  return <ReportsHubPage />;
}
