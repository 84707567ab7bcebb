import { PagePlaceholder } from "@/components/page-placeholder";

export default function NewRetailBillPage() {
  return <PagePlaceholder title="New retail bill" />;
}
