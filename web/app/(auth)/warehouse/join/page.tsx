import { WarehouseJoinClient } from "./warehouse-join-client";

export default function WarehouseJoinPage() {
  return <WarehouseJoinClient />;
}
