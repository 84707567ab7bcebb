import { describe, expect, it } from "vitest";

import { FULL_LABEL_FIELDS_DEFAULT } from "./label-document";
import { zplLabelText } from "./label-encoders";
import {
  buildCardDocument,
  buildStaffLabelBytes,
  buildFargoCardText,
  DEFAULT_STAFF_BADGE_FIELDS,
  staffBadgeFieldsFromSettings,
} from "./staff-card";

const FORM_END = 'PRINT\r\n';

describe("card printer text", () => {
  it("holds one form per copy, separated by an empty line, each with every shown field in place", () => {
    const card = buildCardDocument("Asha Rao", "Cashier", " 98450 12345 ", "", "STF-0007", " Test Traders ", null, undefined, 3);
    const text = buildFargoCardText(card);
    const form = [
      "~CREATE",
      "FORM",
      'TEXT 40,40,"Test Traders"',
      'TEXT 40,76,"Asha Rao"',
      'TEXT 40,112,"Cashier"',
      'TEXT 40,144,"98450 12345"',
      'BARCODE 40,192,"STF-0007"',
      "PRINT",
    ].join("\r\n");
    expect(text).toBe([form, form, form].map((one) => `${one}\r\n`).join("\r\n"));
    expect(text.split(FORM_END)).toHaveLength(4);
  });

  it("without role, phone and e-mail puts the barcode right under the name", () => {
    const card = buildCardDocument("Asha Rao", "  ", null, null, "STF-0007", "Test Traders", null);
    expect(buildFargoCardText(card).split("\r\n")).toEqual([
      "~CREATE",
      "FORM",
      'TEXT 40,40,"Test Traders"',
      'TEXT 40,76,"Asha Rao"',
      'BARCODE 40,132,"STF-0007"',
      "PRINT",
      "",
    ]);
  });

  it("never lets a quote in a name end the field, and cuts long names", () => {
    const card = buildCardDocument('Ravi "Boss" Kumar"\r\nPRINT', "Owner", null, null, 'STF"1', null, null);
    const lines = buildFargoCardText(card).split("\r\n");
    expect(lines.filter((line) => line === "PRINT")).toHaveLength(1);
    for (const line of lines.filter((one) => one.includes('"'))) {
      expect(line).toMatch(/^(TEXT|BARCODE) \d+,\d+,"[^"]*"$/);
    }
    expect(lines).toContain("TEXT 40,40,\"Ravi 'Boss' Kumar' PRINT\"");

    const long = buildFargoCardText(buildCardDocument("N".repeat(40), "", null, null, "1", null, null));
    const nameLine = long.split("\r\n")[2]!;
    expect(nameLine).toBe(`TEXT 40,40,"${"N".repeat(29)}..."`);
  });

  it.each([
    [0, 1],
    [-4, 1],
    [80, 50],
    [2.7, 2],
  ])("copies %d become %d", (copies, expected) => {
    expect(buildCardDocument("A", "B", null, null, "1", null, null, undefined, copies).copies).toBe(expected);
  });
});

describe("badge fields from the organisation's settings", () => {
  it.each([
    [null, DEFAULT_STAFF_BADGE_FIELDS],
    [{ staffBarcodeLabel: "yes" }, DEFAULT_STAFF_BADGE_FIELDS],
    [
      { staffBarcodeLabel: { showName: false, showPhone: 0, showEmail: "true", showRole: null } },
      { showName: false, showPhone: true, showEmail: false, showRole: true, showOrgName: true },
    ],
    [{ staffBarcodeLabel: { showEmail: true, showOrgName: false } }, { ...DEFAULT_STAFF_BADGE_FIELDS, showEmail: true, showOrgName: false }],
  ])("%o", (settings, fields) => {
    expect(staffBadgeFieldsFromSettings(settings)).toEqual(fields);
  });
});

describe("staff labels", () => {
  it("print one full label per member, in order, with role and phone as the description", () => {
    const staff = [
      { staffName: "Asha Rao", barcode: "STF0001", roleTitle: "Cashier", phone: " 98450 12345 " },
      { staffName: "Ravi", barcode: "STF0002", orgName: "Branch Two" },
    ];
    const text = new TextDecoder().decode(buildStaffLabelBytes("ZPL", staff, "Test Traders"));
    const jobs = text.split("^XZ").filter((job) => job.trim() !== "");
    expect(jobs).toHaveLength(2);
    expect(jobs[0]).toContain("Asha Rao");
    expect(jobs[0]).toContain("Test Traders");
    expect(jobs[1]).toContain("Branch Two");
    expect(jobs[1]).not.toContain("Test Traders");
    expect(text).toBe(
      zplLabelText("full", {
        name: "Asha Rao",
        barcode: "STF0001",
        description: "Cashier · 98450 12345",
        branding: { shopName: "Test Traders", brandName: "Test Traders", logoUrl: null },
        fields: { ...FULL_LABEL_FIELDS_DEFAULT },
      }) +
        zplLabelText("full", {
          name: "Ravi",
          barcode: "STF0002",
          description: null,
          branding: { shopName: "Branch Two", brandName: "Branch Two", logoUrl: null },
          fields: { ...FULL_LABEL_FIELDS_DEFAULT },
        }),
    );
    const tspl = new TextDecoder().decode(buildStaffLabelBytes("TSPL", staff, "Test Traders"));
    expect(tspl.match(/^PRINT 1$/gm)).toHaveLength(2);
  });
});
