import { PagePlaceholder } from "@/components/page-placeholder";

export default function LoginPage() {
  return <PagePlaceholder title="Sign in" />;
}
