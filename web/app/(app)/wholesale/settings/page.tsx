import { PagePlaceholder } from "@/components/page-placeholder";

export default function WholesaleSettingsPage() {
  return <PagePlaceholder title="Wholesale invoice" />;
}
