import { StaffScanPage } from "@/components/staff/attendance-pages";

export default function Page() {
  return <StaffScanPage />;
}
