import { ItemLabelPage } from "@/components/inventory/item-labels/item-label-page";
import { staticParams } from "@/lib/shell/static-params";

export const dynamicParams = false;

export function generateStaticParams() {
  return staticParams("id");
}

export default function ItemLabelRoute() {
  return <ItemLabelPage />;
}
