import { PagePlaceholder } from "@/components/page-placeholder";

export default function CustomersPage() {
  return <PagePlaceholder title="Customers" />;
}
