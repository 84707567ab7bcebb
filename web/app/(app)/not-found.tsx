import { AppNotFoundView } from "@/components/app-shell/status-pages";

export default function SignedInNotFound() {
  return <AppNotFoundView />;
}
