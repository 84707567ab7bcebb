import { VerifyEmailView } from "./verify-email-view";

export default function VerifyEmailPage() {
  return <VerifyEmailView />;
}
