// @vitest-environment jsdom
// The product and variant picker against scripted answers: products searched
// by the server, the chosen product's variants sorted by price, and a single
// variant chosen by itself when asked to.
import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const apiFetch = vi.fn<(path: string) => Promise<unknown>>();
vi.mock("@/lib/api/api-client", async (original) => ({
  ...(await original<typeof import("@/lib/api/api-client")>()),
  apiFetch: (path: string) => apiFetch(path),
}));

const { ProductVariantPicker } = await import("./product-variant-picker");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
const variantChanges = vi.fn();

function Harness({ autoSelect }: { autoSelect: boolean }) {
  const [productId, setProductId] = useState<string | null>(null);
  const [variantId, setVariantId] = useState<string | null>(null);
  return (
    <ProductVariantPicker
      productId={productId}
      variantId={variantId}
      onProductChange={(product) => setProductId(product?.id ?? null)}
      onVariantChange={(variant) => {
        variantChanges(variant?.id ?? null);
        setVariantId(variant?.id ?? null);
      }}
      autoSelectSingleVariant={autoSelect}
    />
  );
}

async function settle(ms = 250): Promise<void> {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, ms));
  });
}

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  variantChanges.mockReset();
  apiFetch.mockReset();
  apiFetch.mockImplementation(async (path) => {
    if (path.startsWith("/api/v1/shop/picker/products?")) {
      return {
        items: [
          { id: "tee", name: "Tee", brand: null, variantCount: 2, hasVariants: true },
          { id: "cap", name: "Cap", brand: null, variantCount: 1, hasVariants: false },
        ],
        hasMore: false,
        nextCursor: null,
      };
    }
    if (path === "/api/v1/shop/picker/products/tee/variants") {
      return [{ id: "tee-l", productName: "Tee", size: "L", sellPaise: "50000", quantity: 2 }, { id: "tee-s", productName: "Tee", size: "S", sellPaise: "45000", quantity: 9999 }];
    }
    if (path === "/api/v1/shop/picker/products/cap/variants") return [{ id: "cap-1", productName: "Cap", sellPaise: "19900" }];
    throw new Error(`unexpected ${path}`);
  });
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

async function pickProduct(name: string): Promise<void> {
  await act(async () => (container.querySelector("button") as HTMLButtonElement).click());
  await settle();
  const option = [...container.querySelectorAll('[role="option"]')].find((row) => row.textContent === name) as HTMLElement;
  await act(async () => option.click());
  await settle(50);
}

describe("ProductVariantPicker", () => {
  it("searches products, then lists the chosen product's variants by price", async () => {
    act(() => root.render(<Harness autoSelect={false} />));
    expect(container.querySelector("select")?.textContent).toBe("Pick product first…");
    await pickProduct("Tee");
    expect(container.querySelector("button")?.textContent).toBe("Tee (2 variants)");
    const labels = [...container.querySelectorAll("option")].slice(1).map((option) => option.textContent);
    expect(labels).toEqual(["Tee · Size S — ₹450 · ∞", "Tee · Size L — ₹500 · 2 pcs"]);
    expect(variantChanges.mock.calls.at(-1)).toEqual([null]);
  });

  it("chooses the only variant by itself when asked to", async () => {
    act(() => root.render(<Harness autoSelect />));
    await pickProduct("Cap");
    expect(variantChanges.mock.calls.at(-1)).toEqual(["cap-1"]);
    expect(container.querySelector("select")?.value).toBe("cap-1");
  });
});
