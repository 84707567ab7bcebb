import { PagePlaceholder } from "@/components/page-placeholder";

export default function OpsUsersPage() {
  return <PagePlaceholder title="Users" />;
}
