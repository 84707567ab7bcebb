import { NewBillPage } from "@/components/billing/new-bill-page";

export default function NewRetailBillPage() {
  return <NewBillPage kind="RETAIL" />;
}
