import { PagePlaceholder } from "@/components/page-placeholder";

export default function ReceiveStockPage() {
  return <PagePlaceholder title="Receive stock" />;
}
