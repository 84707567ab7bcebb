import { CashierHome } from "@/components/cashier/cashier-home";

export default function CashierHomePage() {
  return <CashierHome />;
}
