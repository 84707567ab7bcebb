"use client";
// The kitchen order ticket of a saved sale: mounted off screen, printed on the
// frame after, with the overlay shown while it prints.
import { useCallback, useState } from "react";

import type { KotTicket } from "@/lib/billing/checkout-answer";

import { KitchenTicket, KitchenTicketOverlay, printKitchenTicket } from "./kitchen-ticket";

export function useKitchenTicketPrint(onError: (message: string) => void) {
  const [ticket, setTicket] = useState<KotTicket | null>(null);
  const [printing, setPrinting] = useState(false);
  const printTicket = useCallback(
    (next: KotTicket) => {
      setTicket(next);
      setPrinting(true);
      // The ticket mounts on this render; it prints on the frame after.
      requestAnimationFrame(() => {
        printKitchenTicket(next)
          .catch((error: unknown) => onError(error instanceof Error ? error.message : String(error)))
          .finally(() => setPrinting(false));
      });
    },
    [onError],
  );
  const layer = (
    <>
      {ticket ? (
        <div aria-hidden className="pointer-events-none fixed -left-[9999px] top-0">
          <KitchenTicket ticket={ticket} />
        </div>
      ) : null}
      <KitchenTicketOverlay printing={printing} />
    </>
  );
  return { printTicket, layer };
}
