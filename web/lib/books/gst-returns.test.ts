import { describe, expect, it, vi } from "vitest";

import { parseCsv } from "@/tests/support/csv-parse";

import { ApiClientError } from "../api/api-errors";
import { paiseToPlainRupees, percentToBps } from "../money/money";
import { attemptLine, prepActions, preflightConfirmText, registerCsv, registerCsvName, requestReturnFile, serverLink, type GstReturnAnswer, type Preflight, type RegisterSummary } from "./gst-returns";

const row = (id: string, label: string, indent: number, taxablePaise: string) => ({
  id,
  label,
  indent,
  count: 2,
  taxablePaise,
  sgstPaise: "100",
  cgstPaise: "100",
  igstPaise: "0",
  cessPaise: "0",
  totalTaxPaise: "200",
  invoiceValuePaise: "12545",
});

describe("the register CSV", () => {
  it("indents, writes plain rupees from paise and keeps a label with a comma in one column", () => {
    const summary: RegisterSummary = {
      returnType: "GSTR1",
      periodKey: "2025-04",
      rows: [row("total", "Total", 0, "12345"), row("b2b", "B2B", 2, "100"), row("goods", 'Goods, Parts "new"', 1, "5")],
    };
    const parsed = parseCsv(registerCsv(summary));
    expect(parsed[0]).toEqual(["Description", "Count", "Taxable", "SGST", "CGST", "IGST", "Cess", "Total Tax", "Invoice Value"]);
    expect(parsed[1]).toEqual(["Total", "2", "123.45", "1", "1", "0", "0", "2", "125.45"]);
    expect(parsed[2]?.[0]).toBe("    B2B");
    expect(parsed[2]?.[2]).toBe("1");
    expect(parsed[3]).toHaveLength(9);
    expect(parsed[3]?.[0]).toBe('  Goods, Parts "new"');
    expect(parsed[3]?.[2]).toBe("0.05");
    // Plain fields are written bare.
    expect(registerCsv(summary).split("\n")[2]).toBe("    B2B,2,1,1,1,0,0,2,125.45");
    expect(registerCsvName("GSTR1", "2025-04")).toBe("gstr1-2025-04.csv");
    expect(registerCsvName("GSTR 1  A", "2025-04")).toBe("gstr-1-a-2025-04.csv");
  });

  it("converts money exactly", () => {
    expect(["12345", "100", "0", "-50", "1000000000000007"].map(paiseToPlainRupees)).toEqual(["123.45", "1", "0", "-0.5", "10000000000000.07"]);
    expect(["12", "12.345", "", "x", 0.5].map((value) => percentToBps(value))).toEqual([1200, 1235, null, null, 50]);
  });
});

describe("return preparation actions", () => {
  const base = { applicable: true, artifactType: "GSTR1", status: null as string | null, blockers: 0, gstinConfigured: true };
  const cases: [string, Partial<typeof base>, string[]][] = [
    ["not applicable", { applicable: false }, []],
    ["nothing built", {}, ["draft"]],
    ["no GSTIN", { gstinConfigured: false }, ["draft:off"]],
    ["draft", { status: "DRAFT" }, ["draft", "review", "freeze"]],
    ["draft with a blocker", { status: "DRAFT", blockers: 1 }, ["draft", "review", "freeze:off"]],
    ["reviewed", { status: "REVIEWED" }, ["draft", "freeze"]],
    ["frozen GSTR-1", { status: "FROZEN" }, ["draft", "file"]],
    ["frozen GSTR-3B", { status: "FROZEN", artifactType: "GSTR3B" }, ["draft", "file"]],
    ["frozen GSTR-1A", { status: "FROZEN", artifactType: "GSTR1A" }, ["draft"]],
    ["frozen with a blocker", { status: "FROZEN", blockers: 2 }, ["draft"]],
    ["filed", { status: "FILED_RECORD" }, ["draft:off"]],
  ];
  it.each(cases)("%s", (_name, facts, expected) => {
    const actions = prepActions({ ...base, ...facts }).map((entry) => (entry.enabled ? entry.action : `${entry.action}:off`));
    expect(actions).toEqual(expected);
  });

  it("marks a sandbox filing wherever it shows", () => {
    expect(attemptLine({ id: "1", operation: "SUBMIT", status: "SUBMITTED", requestJson: { artifactType: "GSTR1" }, responseJson: { arn: "SB1", sandbox: true } })).toBe("GSTR1 · SUBMITTED (sandbox) · ARN SB1 (sandbox)");
    expect(attemptLine({ id: "2", operation: "SUBMIT", status: "FAILED", errorMessage: "Portal down" })).toBe("SUBMIT · FAILED · Portal down");
  });
});

describe("return downloads", () => {
  const preflight = (blockers: number, warnings: number): Preflight => ({
    blockers: Array.from({ length: blockers }, (_, index) => ({ message: `B${index + 1}` })),
    warnings: Array.from({ length: warnings }, (_, index) => ({ message: `W${index + 1}` })),
    checklist: [],
  });
  const answer: GstReturnAnswer = { returnType: "GSTR3B", gstin: "27AAPFU0939F1ZV", period: "042025", payload: {} };

  it("asks with the first five messages and the rest counted; cancelling sends nothing", async () => {
    const text = preflightConfirmText(preflight(2, 6), "GSTR-3B (Monthly return)");
    expect(text).toBe(
      ["Pre-flight found 2 blockers, 6 warnings for GSTR-3B (Monthly return):", "• B1", "• B2", "• W1", "• W2", "• W3", "• …and 3 more", "Download anyway? Fix these before portal filing."].join("\n"),
    );
    expect(preflightConfirmText(preflight(0, 0), "GSTR-1")).toBeNull();
    const request = vi.fn(async () => answer);
    expect(await requestReturnFile(text, { request, confirm: () => false })).toBeNull();
    expect(request).not.toHaveBeenCalled();
    expect(await requestReturnFile(text, { request, confirm: () => true })).toEqual({ answer, acknowledged: true });
    expect(request.mock.calls).toEqual([[true]]);
  });

  it("asks once over the server's compliance refusal and repeats the request exactly once", async () => {
    const refusal = new ApiClientError(422, "GST_COMPLIANCE_WARNINGS", "Compliance warning: 1 warning(s) found in pre-flight", null);
    const request = vi.fn(async (acknowledge: boolean) => {
      if (!acknowledge) throw refusal;
      return answer;
    });
    const confirm = vi.fn(() => true);
    expect(await requestReturnFile(null, { request, confirm })).toEqual({ answer, acknowledged: true });
    expect(request.mock.calls).toEqual([[false], [true]]);
    expect(confirm.mock.calls).toEqual([["Compliance warning: 1 warning(s) found in pre-flight\n\nDownload anyway? Fix issues before portal filing."]]);

    // A refusal of the acknowledged request is not asked about again.
    const always = vi.fn(async () => {
      throw refusal;
    });
    await expect(requestReturnFile(null, { request: always, confirm })).rejects.toBe(refusal);
    expect(always).toHaveBeenCalledTimes(2);
    const other = vi.fn(async () => {
      throw new ApiClientError(500, "INTERNAL", "Boom", null);
    });
    await expect(requestReturnFile(null, { request: other, confirm })).rejects.toThrow("Boom");
    expect(other).toHaveBeenCalledTimes(1);
  });

  it("links only routes inside the app", () => {
    expect(["/books?area=gst", "//evil.example", "javascript:alert(1)", "https://evil.example/x", "/\\evil.example"].map(serverLink)).toEqual(["/books?area=gst", null, null, null, null]);
  });
});
