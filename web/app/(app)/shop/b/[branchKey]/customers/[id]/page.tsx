import { CustomerProfilePage } from "@/components/customers/customer-profile-page";
import { staticParams } from "@/lib/shell/static-params";

export const dynamicParams = false;

export function generateStaticParams() {
  return staticParams("id");
}

export default function CustomerProfileRoute() {
  return <CustomerProfilePage />;
}
