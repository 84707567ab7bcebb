import { WholesaleLabelTemplatesSettingsPanel } from "@/components/warehouse/label-templates-designer";

export default function LabelTemplatesRoute() {
  return <WholesaleLabelTemplatesSettingsPanel />;
}
