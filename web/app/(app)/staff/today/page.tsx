import { PagePlaceholder } from "@/components/page-placeholder";

export default function StaffTodayPage() {
  return <PagePlaceholder title="Today’s staff" />;
}
