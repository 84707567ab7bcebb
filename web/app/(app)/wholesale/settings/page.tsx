import { WholesaleSettingsPage } from "@/components/wholesale/wholesale-settings-page";

export default function WholesaleSettingsRoute() {
  return <WholesaleSettingsPage />;
}
