import { MembersPage } from "@/components/settings/members-page";

export default function MembersSettingsPage() {
  return <MembersPage />;
}
