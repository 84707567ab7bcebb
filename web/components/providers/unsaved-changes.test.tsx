// @vitest-environment jsdom
import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const routerPush = vi.fn();
vi.mock("next/navigation", () => ({ useRouter: () => ({ push: routerPush }) }));

const { UnsavedChangesProvider, useGuardedNavigate, useUnsavedChangesGuard } = await import("./unsaved-changes");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
const save = vi.fn<() => unknown>();
const discard = vi.fn();
let markDirty: (dirty: boolean) => void = () => undefined;
let guardedNavigate: (href: string, beforeLeave?: () => void) => void = () => undefined;

function EditForm() {
  const [dirty, setDirty] = useState(true);
  markDirty = setDirty;
  useUnsavedChangesGuard({ isDirty: dirty, save, discard });
  guardedNavigate = useGuardedNavigate();
  return (
    <div>
      <a href="/dashboard/">Dashboard</a>
      <a href="/settings/" data-unsaved-ignore="">Settings</a>
    </div>
  );
}

function bar(): string | null {
  return document.querySelector('[role="alertdialog"]')?.textContent ?? null;
}

function button(label: string): HTMLButtonElement {
  const found = [...document.querySelectorAll("button")].find((element) => element.textContent === label);
  if (!found) throw new Error(`no button ${label}`);
  return found;
}

function click(element: Element, init: MouseEventInit = {}): boolean {
  const event = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init });
  act(() => {
    element.dispatchEvent(event);
  });
  return event.defaultPrevented;
}

function link(label: string): HTMLAnchorElement {
  return [...document.querySelectorAll("a")].find((element) => element.textContent === label)!;
}

beforeEach(() => {
  routerPush.mockReset();
  save.mockReset();
  discard.mockReset();
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
  act(() => {
    root.render(
      <UnsavedChangesProvider>
        <EditForm />
      </UnsavedChangesProvider>,
    );
  });
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

describe("the unsaved-changes guard", () => {
  it("holds a plain link click and asks", () => {
    expect(click(link("Dashboard"))).toBe(true);
    expect(bar()).toContain("Unsaved changes");
    expect(bar()).toContain("Save or discard to continue.");
  });

  it("never holds a Ctrl click or a link marked data-unsaved-ignore", () => {
    link("Dashboard").addEventListener("click", (event) => event.preventDefault());
    link("Settings").addEventListener("click", (event) => event.preventDefault());
    click(link("Dashboard"), { ctrlKey: true });
    click(link("Settings"));
    expect(bar()).toBeNull();
  });

  it("discards, then leaves for the held address", () => {
    click(link("Dashboard"));
    act(() => button("Discard").click());
    expect(discard).toHaveBeenCalledTimes(1);
    expect(routerPush).toHaveBeenCalledWith("/dashboard/");
    expect(bar()).toBeNull();
  });

  it("stays when save answers false or throws, and leaves after a save", async () => {
    click(link("Dashboard"));
    save.mockReturnValueOnce(false);
    await act(async () => button("Save & continue").click());
    save.mockRejectedValueOnce(new Error("offline"));
    await act(async () => button("Save & continue").click());
    expect(routerPush).not.toHaveBeenCalled();
    expect(bar()).not.toBeNull();

    save.mockResolvedValueOnce(undefined);
    await act(async () => button("Save & continue").click());
    expect(routerPush).toHaveBeenCalledWith("/dashboard/");
    expect(bar()).toBeNull();
  });

  it("drops the held leave when the page turns clean, and lets guarded moves through then", () => {
    act(() => guardedNavigate("/wholesale/orders"));
    expect(bar()).not.toBeNull();
    act(() => markDirty(false));
    expect(bar()).toBeNull();

    const beforeLeave = vi.fn();
    act(() => guardedNavigate("/wholesale/orders", beforeLeave));
    expect(beforeLeave).toHaveBeenCalledTimes(1);
    expect(routerPush).toHaveBeenCalledWith("/wholesale/orders");
  });

  it("lets a held leave lapse after 30 seconds", () => {
    vi.useFakeTimers();
    try {
      act(() => guardedNavigate("/wholesale/orders"));
      act(() => vi.advanceTimersByTime(29_999));
      expect(bar()).not.toBeNull();
      act(() => vi.advanceTimersByTime(1));
      expect(bar()).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});
