import { StoragePage } from "@/components/settings/storage-page";

export default function StorageSettingsPage() {
  return <StoragePage />;
}
