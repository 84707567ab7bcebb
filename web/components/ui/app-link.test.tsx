// @vitest-environment jsdom
// A link in the desktop shell is a plain anchor (the router's link costs three
// components per link there and does nothing the shell uses), with the href the
// router's link gives it, and a plain click moves through the shell.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const host = { shell: true, moves: [] as string[] };
vi.mock("@/lib/shell/native-bridge", async (original) => ({
  ...(await original<typeof import("@/lib/shell/native-bridge")>()),
  isShellRuntime: () => host.shell,
  navigateBundledShellRoute: (path: string) => {
    host.moves.push(path);
    return true;
  },
}));
vi.mock("next/navigation", () => ({ useRouter: () => ({ push: () => undefined }) }));
/** Renders of the router's link. */
let routerLinks = 0;
vi.mock("next/link", async (original) => {
  const Actual = (await original<{ default: React.ComponentType<Record<string, unknown>> }>()).default;
  return {
    default: (props: Record<string, unknown>) => {
      routerLinks += 1;
      return <Actual {...props} />;
    },
  };
});

const { AppLink, shellAnchorProps } = await import("./app-link");

let container: HTMLDivElement | null = null;
afterEach(() => {
  container?.remove();
  container = null;
});

async function draw(node: React.ReactNode): Promise<HTMLDivElement> {
  const into = document.createElement("div");
  document.body.append(into);
  await act(async () => createRoot(into).render(node));
  return into;
}

/** Each anchor's attributes, in name order. */
function anchors(root: HTMLElement): string[][] {
  return [...root.querySelectorAll("a")].map((a) => [...a.attributes].map((at) => `${at.name}=${at.value}`).sort());
}

describe("AppLink", () => {
  it("is a plain anchor in the shell, with the router link's href, and moves through the shell on a plain click only", async () => {
    const links = ["/shop/b/_/invoices/", "/books?area=gst", "https://example.test/help"];
    host.shell = false;
    const routed = await draw(links.map((href) => <AppLink key={href} href={href} className="nav">x</AppLink>));
    expect(routerLinks).toBe(3);
    host.shell = true;
    container = await draw(links.map((href) => <AppLink key={href} href={href} className="nav">x</AppLink>));
    expect(routerLinks).toBe(3);
    expect(anchors(container)).toEqual(anchors(routed));
    routed.remove();

    const anchor = container.querySelector("a") as HTMLAnchorElement;
    const modified = new MouseEvent("click", { bubbles: true, cancelable: true, ctrlKey: true });
    act(() => void anchor.dispatchEvent(modified));
    expect(host.moves).toEqual([]);
    const plain = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 });
    act(() => void anchor.dispatchEvent(plain));
    expect(plain.defaultPrevented).toBe(true);
    expect(host.moves).toEqual(["/shop/b/_/invoices/"]);
  });

  it("gives a list's plain anchor in the shell the same href and move as the link, and nothing outside the shell", async () => {
    host.shell = false;
    expect(shellAnchorProps("/shop/b/_/inventory/")).toBeNull();
    host.shell = true;
    host.moves.length = 0;
    const href = "/shop/b/_/inventory/";
    const linked = await draw(<AppLink href={href}>x</AppLink>);
    const props = shellAnchorProps(href);
    container = await draw(<a {...props}>x</a>);
    expect(anchors(container)).toEqual(anchors(linked));
    linked.remove();

    const anchor = container.querySelector("a") as HTMLAnchorElement;
    const modified = new MouseEvent("click", { bubbles: true, cancelable: true, shiftKey: true });
    act(() => void anchor.dispatchEvent(modified));
    expect(modified.defaultPrevented).toBe(false);
    const plain = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 });
    act(() => void anchor.dispatchEvent(plain));
    expect(plain.defaultPrevented).toBe(true);
    expect(host.moves).toEqual([href]);
  });
});
