import { existsSync, readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { describe, expect, it } from "vitest";

import { PICKER_TEXTS } from "@/components/billing/product-variant-picker";
import { RECEIPT_PRINT_TEXTS } from "@/components/invoices/receipt-print";
import { PALETTE_TEXTS } from "@/lib/frame/command-palette";
import { THEME_BOOT_SCRIPT, THEME_BOOT_SCRIPT_ID } from "@/lib/frame/theme-init-script";

import { pageScripts } from "../scripts/page-scripts.mjs";

// Checks the output of `npm run build`: the shell serves these files and
// admits each page's inline scripts by hash, so what matters is the export
// itself, not the components that produce it.
const exportDir = fileURLToPath(new URL("../out", import.meta.url));

function htmlPagesUnder(dir: string): string[] {
  return readdirSync(dir, { recursive: true, encoding: "utf8" })
    .filter((entry) => entry.endsWith(".html"))
    .map((entry) => path.join(dir, entry));
}

/** Inline script elements of the page's head, in document order: attributes and text. */
function inlineHeadScripts(html: string): Array<{ attributes: string; text: string }> {
  const head = html.slice(html.indexOf("<head>"), html.indexOf("</head>"));
  return [...head.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)]
    .map((match) => ({ attributes: match[1] ?? "", text: match[2] ?? "" }))
    .filter((script) => !/\ssrc=/.test(script.attributes));
}

describe.skipIf(!existsSync(exportDir))("static export", () => {
  it("holds the pages the shell opens by name", () => {
    for (const page of ["index.html", "login/index.html", "dashboard/index.html", "shop/b/_/invoices/_/index.html"]) {
      expect(existsSync(path.join(exportDir, page)), page).toBe(true);
    }
  });

  it("exports dynamic segments only under the placeholder", () => {
    const dirs = readdirSync(exportDir, { recursive: true, encoding: "utf8" });
    expect(dirs.filter((entry) => /\[[^\]]*\]/.test(entry))).toEqual([]);
  });

  it("starts every page's inline scripts with the same theme boot script", () => {
    const pages = htmlPagesUnder(exportDir);
    expect(pages.length).toBeGreaterThan(1);
    for (const page of pages) {
      const html = readFileSync(page, "utf8");
      const [first] = inlineHeadScripts(html);
      expect(first?.attributes, page).toBe(` id="${THEME_BOOT_SCRIPT_ID}"`);
      expect(first?.text, page).toBe(THEME_BOOT_SCRIPT);
      expect(html.split(`id="${THEME_BOOT_SCRIPT_ID}"`).length - 1, page).toBe(1);
    }
  });
});

/** The shadows a shadow utility of the export's style sheets casts, each as its lengths (x, y, blur, spread). */
function shadowLengthsOf(css: string, utility: string): number[][] {
  const rule = css.match(new RegExp(`\\.${utility}\\{--tw-shadow:([^;}]*)`));
  if (!rule?.[1]) return [];
  return rule[1].split(/,(?![^(]*\))/).map((shadow) => [...shadow.matchAll(/(-?[\d.]+)(?:px)?(?=\s|$)/g)].map((m) => Number(m[1])));
}

describe.skipIf(!existsSync(exportDir))("static export's style", () => {
  // Without a GPU the program paints in software, where a blurred shadow under
  // a card or field costs tens of milliseconds per repaint of the window.
  it("casts the resting surfaces' shadows without blur", () => {
    const chunks = path.join(exportDir, "_next", "static", "chunks");
    const css = readdirSync(chunks)
      .filter((name) => name.endsWith(".css"))
      .map((name) => readFileSync(path.join(chunks, name), "utf8"))
      .join("\n");
    for (const utility of ["shadow-xs", "shadow-sm"]) {
      const shadows = shadowLengthsOf(css, utility);
      expect(shadows.length, utility).toBeGreaterThan(0);
      for (const lengths of shadows) expect(lengths[2] ?? 0, `${utility}: ${JSON.stringify(shadows)}`).toBe(0);
    }
    // A floating layer keeps its blur: the check reads what it means to.
    expect(shadowLengthsOf(css, "shadow-lg").some((lengths) => (lengths[2] ?? 0) > 0)).toBe(true);
  });
});

describe.skipIf(!existsSync(exportDir))("static export's first-load scripts", () => {
  // Every page change in the desktop program is a new document that fetches
  // and runs the scripts its HTML names. The frame's overlays and the
  // libraries behind them are fetched when first asked for; each is known in
  // the minified code by a text of its own.
  const ASKED_FOR = [
    { what: "the command palette", text: PALETTE_TEXTS.placeholder.replace("…", "") },
    { what: "the shortcut help", text: "Customize or turn these off in Settings" },
    { what: "the tour's library (driver.js)", text: "driver-popover" },
  ];
  const FRAME_PAGES = ["dashboard", "shop/b/_/invoices", "shop/b/_/invoices/new", "shop/b/_/inventory", "shop/b/_/reports", "cashier"];

  const chunksDir = path.join(exportDir, "_next", "static", "chunks");
  const text = new Map<string, string>();
  const chunkText = (name: string) => text.get(name) ?? text.set(name, readFileSync(path.join(chunksDir, name), "utf8")).get(name)!;

  /** For each marker, the pages among `pageNames` whose first-load scripts hold it; each marker is checked to be in the export. */
  function pagesLoadingFirst(pageNames: readonly string[], markers: ReadonlyArray<{ what: string; text: string }>) {
    const pages = pageScripts(exportDir).pages.filter((page) => pageNames.includes(page.page));
    expect(pages.map((page) => page.page).sort()).toEqual([...pageNames].sort());
    const allChunks = readdirSync(chunksDir).filter((name) => name.endsWith(".js"));
    return markers.map(({ what, text: marker }) => {
      // The check reads what it means to: the code is in the export, in a chunk loaded later.
      expect(allChunks.some((name) => chunkText(name).includes(marker)), what).toBe(true);
      return { what, pages: pages.filter((page) => page.chunks.some((name) => chunkText(name).includes(marker))).map((page) => page.page) };
    });
  }

  it("of the signed-in pages hold none of the overlays loaded when first asked for", () => {
    for (const { what, pages } of pagesLoadingFirst(FRAME_PAGES, ASKED_FOR)) expect(pages, what).toEqual([]);
  });

  it("of the bill pages hold none of the bill's print code nor the A4 form, fetched when first needed", () => {
    // The saved bill's page opens after every Save & print and prints only
    // when pressed; the editor fetches its print code after its first picture.
    const BILL_PAGES = ["shop/b/_/invoices/_", "shop/b/_/invoices/retail/_", "shop/b/_/invoices/new", "shop/b/_/invoices/retail/new"];
    const PRINT_CODE = [
      { what: "the bill's print entry", text: RECEIPT_PRINT_TEXTS.previewNotFound },
      { what: "the ESC/POS encoder", text: "Unknown line spacing" },
      // A shop printing receipts never draws it; an A4 shop's preview fetches it.
      { what: "the GST A4 form's renderer", text: "Authorised Signatory" },
    ];
    for (const { what, pages } of pagesLoadingFirst(BILL_PAGES, PRINT_CODE)) expect(pages, what).toEqual([]);
  });

  it("of the saved bill's pages hold none of the return dialog, fetched when \"Return\" is first pressed", () => {
    const SAVED_BILL_PAGES = ["shop/b/_/invoices/_", "shop/b/_/invoices/retail/_"];
    const RETURN_DIALOG = [{ what: "the return dialog's item picker", text: PICKER_TEXTS.pickProductFirst }];
    for (const { what, pages } of pagesLoadingFirst(SAVED_BILL_PAGES, RETURN_DIALOG)) expect(pages, what).toEqual([]);
  });
});
