import { StaffSettingsPage } from "@/components/settings/staff-settings-page";

export default function StaffSettingsRoute() {
  return <StaffSettingsPage />;
}
