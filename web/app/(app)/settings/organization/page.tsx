import { OrganizationSettingsForm } from "@/components/settings/organization-settings-form";

export default function OrganizationSettingsPage() {
  return <OrganizationSettingsForm />;
}
