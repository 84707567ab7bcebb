import { OpsOverviewPage } from "@/components/ops/ops-pages";

export default function OpsOverviewRoute() {
  return <OpsOverviewPage />;
}
