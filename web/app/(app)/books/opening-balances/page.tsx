import { PagePlaceholder } from "@/components/page-placeholder";

export default function OpeningBalancesPage() {
  return <PagePlaceholder title="Opening balances" />;
}
