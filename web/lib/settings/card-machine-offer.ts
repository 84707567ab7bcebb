import { isWholesaleBusinessType } from "@/lib/vocabulary/business-types";

/** Whether an organisation of this business type may connect a card machine. */
export function isCardMachineOffered(businessType: string | null | undefined): boolean {
  return !isWholesaleBusinessType(businessType);
}
