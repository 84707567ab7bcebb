import { PagePlaceholder } from "@/components/page-placeholder";

export default function OnboardingPage() {
  return <PagePlaceholder title="Set up your organization" />;
}
