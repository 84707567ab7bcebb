import { SupplierReturnPage } from "@/components/warehouse/supplier-return-page";

export default function SupplierReturnRoute() {
  return <SupplierReturnPage />;
}
