import { ShortcutsReference } from "@/components/shortcuts/shortcuts-dialog";

export default function ShortcutsReferencePage() {
  return <ShortcutsReference />;
}
