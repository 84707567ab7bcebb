import { PagePlaceholder } from "@/components/page-placeholder";

export default function PartyOrdersPage() {
  return <PagePlaceholder title="Party orders" />;
}
