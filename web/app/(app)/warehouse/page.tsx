import { PagePlaceholder } from "@/components/page-placeholder";

export default function ScanAndPackPage() {
  return <PagePlaceholder title="Scan & pack" />;
}
