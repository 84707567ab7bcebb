// @vitest-environment jsdom
// The frame's one-button switch must read and act as the kit's switch does:
// the same role, state and classes, and a press anywhere on its label flips it.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, describe, expect, it, vi } from "vitest";

import { PlainSwitch, Switch } from "./switch";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** The switch's button and thumb as attributes, without the kit's own extra (its form value). */
function parts(markup: string): string[] {
  const box = document.createElement("div");
  box.innerHTML = markup;
  return [...box.querySelectorAll("button, span")].map((element) =>
    [...element.attributes]
      .filter((attribute) => attribute.name !== "value")
      .map((attribute) => `${attribute.name}=${attribute.value}`)
      .sort()
      .join(" "),
  );
}

afterEach(() => {
  document.body.innerHTML = "";
});

describe("PlainSwitch", () => {
  it.each([
    { checked: true, size: "sm" as const },
    { checked: false, size: "sm" as const },
    { checked: false, size: "default" as const },
  ])("draws what the kit's switch draws (checked $checked, size $size)", ({ checked, size }) => {
    const props = { checked, size, onCheckedChange: () => undefined, "aria-label": "Enter cashier mode" };
    expect(parts(renderToStaticMarkup(<PlainSwitch {...props} />))).toEqual(parts(renderToStaticMarkup(<Switch {...props} />)));
  });

  it.each([true, false])("asks for the other state when its label is pressed (checked %s)", async (checked) => {
    const changed = vi.fn();
    const container = document.createElement("div");
    document.body.append(container);
    const root = createRoot(container);
    await act(async () =>
      root.render(
        <label>
          <span>Cashier mode</span>
          <PlainSwitch checked={checked} onCheckedChange={changed} />
        </label>,
      ),
    );
    await act(async () => container.querySelector("span")?.click());
    expect(changed).toHaveBeenCalledExactlyOnceWith(!checked);
    act(() => root.unmount());
  });
});
