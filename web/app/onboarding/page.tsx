import { OnboardingWizard } from "./onboarding-wizard";

export default function OnboardingPage() {
  return <OnboardingWizard />;
}
