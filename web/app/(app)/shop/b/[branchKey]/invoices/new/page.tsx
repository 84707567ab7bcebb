import { NewBillPage } from "@/components/billing/new-bill-page";

export default function NewTaxBillPage() {
  return <NewBillPage kind="TAX" />;
}
