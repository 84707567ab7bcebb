import { PagePlaceholder } from "@/components/page-placeholder";

export default function TracePage() {
  return <PagePlaceholder title="Trace & lookup" />;
}
