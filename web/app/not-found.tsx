import { PageNotFoundView } from "@/components/app-shell/status-pages";

export default function NotFound() {
  return <PageNotFoundView />;
}
