import { OpsUsersPage } from "@/components/ops/ops-pages";

export default function OpsUsersRoute() {
  return <OpsUsersPage />;
}
