import { PagePlaceholder } from "@/components/page-placeholder";

export default function BranchesSettingsPage() {
  return <PagePlaceholder title="Branches & sharing" />;
}
