import { PagePlaceholder } from "@/components/page-placeholder";

export default function StaffSettingsPage() {
  return <PagePlaceholder title="Attendance rules" />;
}
