import { PagePlaceholder } from "@/components/page-placeholder";

export default function StaffScanPage() {
  return <PagePlaceholder title="Staff attendance" />;
}
