import { BranchSettingsPage } from "@/components/settings/branch-settings-page";

export default function BranchesSettingsPage() {
  return <BranchSettingsPage />;
}
