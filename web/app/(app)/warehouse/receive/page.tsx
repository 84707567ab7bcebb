import { ReceiveStockPage } from "@/components/warehouse/receive-stock-page";

export default function ReceiveStockRoute() {
  return <ReceiveStockPage />;
}
