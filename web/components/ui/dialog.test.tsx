// @vitest-environment jsdom
// A dialog's content mounts when the dialog first opens: mounted closed with
// the page, its animation helper updated itself before the page's first paint,
// making React render again and run every effect of the page first.
import { act, Profiler, useState } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";

import { Dialog, DialogContent, DialogDescription, DialogTitle, DialogTrigger } from "./dialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Body() {
  return (
    <>
      <DialogTitle>Exchange</DialogTitle>
      <DialogDescription>Scan the returned item.</DialogDescription>
    </>
  );
}

function Uncontrolled() {
  return (
    <Dialog>
      <DialogTrigger>Open exchange</DialogTrigger>
      <DialogContent>
        <Body />
      </DialogContent>
    </Dialog>
  );
}

let setControlled: (open: boolean) => void = () => undefined;
function ControlledDialog() {
  const [open, setOpen] = useState(false);
  setControlled = setOpen;
  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogContent>
        <Body />
      </DialogContent>
    </Dialog>
  );
}

function mount(element: React.ReactNode) {
  const container = document.createElement("div");
  document.body.appendChild(container);
  const root = createRoot(container);
  const commits: string[] = [];
  act(() =>
    root.render(
      <Profiler id="page" onRender={(_id, phase) => commits.push(phase)}>
        {element}
      </Profiler>,
    ),
  );
  return {
    commits,
    shown: () => document.querySelector("[role=dialog]")?.textContent ?? null,
    unmount: () => {
      act(() => root.unmount());
      container.remove();
    },
  };
}

const DIALOG_TEXT = "ExchangeScan the returned item.Close";
const openByPage = () => setControlled(true);

describe("a dialog", () => {
  it.each([
    { name: "a dialog opened by its trigger", element: <Uncontrolled />, open: () => (document.querySelector("button") as HTMLButtonElement).click(), text: DIALOG_TEXT },
    { name: "a dialog opened by the page", element: <ControlledDialog />, open: openByPage, text: DIALOG_TEXT },
  ])("mounts closed in one render, and shows its content once open: $name", ({ element, open, text }) => {
    const page = mount(element);
    expect(page.commits).toEqual(["mount"]);
    expect(page.shown()).toBeNull();
    act(() => open());
    expect(page.shown()).toBe(text);
    page.unmount();
  });
});
