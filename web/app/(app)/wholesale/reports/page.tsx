import { WholesaleReportsPage } from "@/components/wholesale/wholesale-reports-page";

export default function WholesaleReportsRoute() {
  return <WholesaleReportsPage />;
}
