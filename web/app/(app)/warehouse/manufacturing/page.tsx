import { ManufacturingPaused } from "@/components/warehouse/manufacturing-paused";

export default function ManufacturingPage() {
  return <ManufacturingPaused />;
}
