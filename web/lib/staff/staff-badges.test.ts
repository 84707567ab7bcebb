// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { DEFAULT_STAFF_BADGE_FIELDS } from "@/lib/printing/staff-card";
import { badgePdfLayout, buildBadgeSheetHtml, safeBadgePhoto, staffInitials, type StaffBadge } from "./staff-badges";

describe("initials", () => {
  it.each([
    ["Asha Rao", "AR"],
    ["Asha", "AS"],
    ["  asha  k  rao ", "AR"],
    ["", "?"],
    [null, "?"],
  ])("%s gives %s", (name, initials) => {
    expect(staffInitials(name)).toBe(initials);
  });
});

describe("the PDF layout", () => {
  it("puts five badges on one page in rows at 10, 68 and 126 mm", () => {
    const placed = badgePdfLayout(5);
    expect(placed.map((badge) => [badge.page, badge.x, badge.y])).toEqual([
      [0, 10, 10], [0, 106, 10], [0, 10, 68], [0, 106, 68], [0, 10, 126],
    ]);
    expect(placed.every((badge) => badge.width === 90 && badge.height === 52)).toBe(true);
  });

  it("starts a new page when the next row would end below 280 mm", () => {
    const placed = badgePdfLayout(9);
    expect(placed[7]).toMatchObject({ page: 0, x: 106, y: 184 });
    expect(placed[8]).toMatchObject({ page: 1, x: 10, y: 10 });
  });
});

describe("the badge sheet", () => {
  const hostile: StaffBadge = {
    name: `<img src=x onerror=alert(1)> O'Neil "Q"`,
    roleTitle: `"><script>alert(2)</script>`,
    phone: "' onmouseover='alert(3)",
    email: null,
    barcode: "SA-ABC123",
    orgName: `<b>Org</b>`,
    imageUrl: "javascript:alert(1)",
  };

  it("builds no element or attribute from the record and shows the initials", () => {
    const html = buildBadgeSheetHtml([hostile], DEFAULT_STAFF_BADGE_FIELDS, () => "<svg></svg>");
    const doc = new DOMParser().parseFromString(html, "text/html");
    expect(doc.querySelectorAll("img, script, b")).toHaveLength(0);
    for (const element of Array.from(doc.querySelectorAll("*"))) {
      for (const attribute of Array.from(element.attributes)) {
        expect(attribute.name).toMatch(/^(class|charset)$/);
      }
    }
    expect(doc.querySelector(".initials")?.textContent).toBe("<\"");
    expect(doc.querySelector(".name")?.textContent).toBe(hostile.name);
    expect(doc.querySelector(".band")?.textContent).toBe("<b>Org</b>");
    expect(doc.querySelector(".code-text")?.textContent).toBe("SA-ABC123");
  });

  it("draws a photo only from an image data URL", () => {
    expect(safeBadgePhoto("data:image/jpeg;base64,/9j/4AAQ")).toBe("data:image/jpeg;base64,/9j/4AAQ");
    for (const url of ["data:image/svg+xml;base64,PHN2Zz4=", "data:text/html;base64,PGI+", 'data:image/png;base64,AA" onload="x', "https://x/a.png"]) {
      expect(safeBadgePhoto(url)).toBeNull();
    }
    const html = buildBadgeSheetHtml([{ ...hostile, name: "Asha Rao", imageUrl: "data:image/png;base64,iVBORw0KGgo=" }], { ...DEFAULT_STAFF_BADGE_FIELDS, showOrgName: false }, () => "");
    const doc = new DOMParser().parseFromString(html, "text/html");
    expect(doc.querySelector("img.photo")?.getAttribute("src")).toBe("data:image/png;base64,iVBORw0KGgo=");
    expect(doc.querySelector(".band")?.textContent).toBe("Staff ID");
  });
});
