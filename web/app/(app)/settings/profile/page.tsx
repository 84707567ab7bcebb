import { ProfilePage } from "@/components/settings/profile-page";

export default function ProfileSettingsPage() {
  return <ProfilePage />;
}
