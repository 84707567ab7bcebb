// @vitest-environment jsdom
// The kitchen ticket: what it shows, and how it prints in a browser (a pop-up
// closed after printing) and in the desktop program (a hidden frame).
import { afterEach, describe, expect, it, vi } from "vitest";

import { kitchenTicketOf } from "@/lib/billing/checkout-answer";
import { TestRoot } from "@/tests/support/test-root";

import { KITCHEN_TICKET_ELEMENT_ID, KitchenTicket, type KitchenPrintDeps, printKitchenTicket } from "./kitchen-ticket";

const ticket = kitchenTicketOf({
  billNumber: "TT-S-000004",
  kotJson: {
    ticketNo: 12,
    customerName: "Kiran <Rao>",
    createdAt: "2025-01-10T06:15:00.000Z",
    lines: [
      { name: "Masala Dosa", qty: 2, size: "Large" },
      { name: "Filter Coffee", qty: 1, variantLabel: "Strong" },
      { name: "", qty: 1 },
      { name: "Water", qty: 0 },
    ],
  },
})!;

let root: TestRoot | null = null;
afterEach(async () => {
  await root?.unmount();
  root = null;
});

function fakePopup() {
  const listeners = new Map<string, () => void>();
  const popup = {
    document: { open: vi.fn(), write: vi.fn(), close: vi.fn() },
    addEventListener: (name: string, listener: () => void) => listeners.set(name, listener),
    focus: vi.fn(),
    print: vi.fn(() => listeners.get("afterprint")?.()),
    close: vi.fn(),
  };
  return popup;
}

describe("kitchen ticket", () => {
  it("reads the sale's ticket, dropping unnamed and empty lines, and shows it", async () => {
    expect(ticket).toMatchObject({ ticketNo: "12", billNumber: "TT-S-000004", customerName: "Kiran <Rao>" });
    expect(ticket.lines.map((line) => line.name)).toEqual(["Masala Dosa", "Filter Coffee"]);
    expect(kitchenTicketOf({ kotJson: { ticketNo: 1 } })).toBeNull();

    root = new TestRoot();
    await root.render(<KitchenTicket ticket={ticket} />);
    const text = root.container.querySelector(`#${KITCHEN_TICKET_ELEMENT_ID}`)?.textContent ?? "";
    expect(text).toContain("Kitchen Order");
    expect(text).toContain("KOT #12 · Bill TT-S-000004");
    expect(text).toContain("Masala Dosa · Large×2");
    expect(text).toContain("Filter Coffee · Strong×1");
    expect(text).toContain("--- End of KOT ---");
  });

  it("prints through a pop-up in a browser, a hidden frame on the desktop, and says what stopped it", async () => {
    root = new TestRoot();
    await root.render(<KitchenTicket ticket={ticket} />);
    const popup = fakePopup();
    const browser: KitchenPrintDeps = {
      document,
      openWindow: vi.fn(() => popup as unknown as Window),
      printInFrame: vi.fn(async () => undefined),
      isDesktop: () => false,
    };
    await printKitchenTicket(ticket, browser);
    expect(browser.openWindow).toHaveBeenCalledWith("", "_blank", "width=320,height=640");
    expect(String(popup.document.write.mock.calls[0]?.[0])).toContain("<title>KOT 12</title>");
    expect(popup.print).toHaveBeenCalledTimes(1);
    expect(popup.close).toHaveBeenCalledTimes(1);

    const desktop: KitchenPrintDeps = { ...browser, openWindow: vi.fn(() => null), isDesktop: () => true };
    await printKitchenTicket(ticket, desktop);
    expect(desktop.openWindow).not.toHaveBeenCalled();
    expect(String(vi.mocked(desktop.printInFrame).mock.calls[0]?.[0])).toContain("Kiran &lt;Rao&gt;");

    await expect(printKitchenTicket(ticket, { ...browser, openWindow: () => null })).rejects.toThrow("Allow pop-ups to print the kitchen ticket");
    await expect(printKitchenTicket(ticket, { ...browser, document: { getElementById: () => null } })).rejects.toThrow("KOT preview not mounted");
  });
});
