import { PackersPage } from "@/components/warehouse/packers-page";

export default function PackersRoute() {
  return <PackersPage />;
}
