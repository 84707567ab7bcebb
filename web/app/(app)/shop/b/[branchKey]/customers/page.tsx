import { CustomerListPage } from "@/components/customers/customer-list-page";

export default function CustomersPage() {
  return <CustomerListPage />;
}
