import { StaffTodayPage } from "@/components/staff/attendance-pages";

export default function Page() {
  return <StaffTodayPage />;
}
