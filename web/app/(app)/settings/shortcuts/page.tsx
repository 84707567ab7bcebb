import { PagePlaceholder } from "@/components/page-placeholder";

export default function ShortcutsSettingsPage() {
  return <PagePlaceholder title="Keyboard shortcuts" />;
}
