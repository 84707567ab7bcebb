import { PagePlaceholder } from "@/components/page-placeholder";

export default function NativeGoogleDonePage() {
  return <PagePlaceholder title="Google sign-in" />;
}
