import { PackagingPage } from "@/components/warehouse/packaging-page";

export default function BundlesAndLabelsPage() {
  return <PackagingPage />;
}
