import { RootRedirect } from "@/components/app-shell/root-redirect";

export default function RootPage() {
  return <RootRedirect />;
}
