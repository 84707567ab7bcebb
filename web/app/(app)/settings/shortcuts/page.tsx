import { ShortcutsPage } from "@/components/settings/shortcuts-page";

export default function ShortcutsSettingsPage() {
  return <ShortcutsPage />;
}
