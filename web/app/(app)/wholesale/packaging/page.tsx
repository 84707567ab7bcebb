import { WholesaleRedirect } from "@/components/wholesale/wholesale-redirect";
import { WHOLESALE_REDIRECTS } from "@/lib/warehouse/wholesale-office";

export default function WholesalePackagingPage() {
  return <WholesaleRedirect to={WHOLESALE_REDIRECTS["/wholesale/packaging"]} />;
}
