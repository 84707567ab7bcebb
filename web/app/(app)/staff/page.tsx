import { PagePlaceholder } from "@/components/page-placeholder";

export default function StaffPage() {
  return <PagePlaceholder title="Staff" />;
}
