import { PagePlaceholder } from "@/components/page-placeholder";

export default function NewBillPage() {
  return <PagePlaceholder title="New bill" />;
}
