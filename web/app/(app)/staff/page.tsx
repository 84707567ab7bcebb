import { StaffHubPage } from "@/components/staff/staff-hub-page";

export default function StaffPage() {
  return <StaffHubPage />;
}
