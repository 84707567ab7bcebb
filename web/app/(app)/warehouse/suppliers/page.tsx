import { SuppliersPage } from "@/components/warehouse/suppliers-page";

export default function WarehouseSuppliersPage() {
  return <SuppliersPage />;
}
