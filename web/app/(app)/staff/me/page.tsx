import { PagePlaceholder } from "@/components/page-placeholder";

export default function MyAttendancePage() {
  return <PagePlaceholder title="My Attendance" />;
}
