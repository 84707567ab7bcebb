import { PartiesPage } from "@/components/wholesale/parties-page";

export default function WholesalePartiesRoute() {
  return <PartiesPage />;
}
