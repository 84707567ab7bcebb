import { MyAttendancePage } from "@/components/staff/attendance-pages";

export default function Page() {
  return <MyAttendancePage />;
}
