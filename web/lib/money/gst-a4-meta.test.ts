import { describe, expect, it } from "vitest";

import { gstA4MetaForSave, normalizeGstA4Meta, parseGstA4Meta } from "./gst-a4-meta";

describe("GST A4 particulars", () => {
  it("trims, upper-cases the PAN and cuts only a malformed one", () => {
    expect(normalizeGstA4Meta({ customerPan: " abcde1234f ", transport: "  ", placeOfSupplyStateCode: "karnataka" })).toEqual({
      customerPan: "ABCDE1234F",
      placeOfSupplyStateCode: "29",
    });
    expect(normalizeGstA4Meta({ customerPan: "pan-not-valid-at-all" })).toEqual({ customerPan: "PAN-NOT-VA" });
    expect(normalizeGstA4Meta({ station: " " })).toBeUndefined();
  });

  it("rejects a stored value with any field over its limit", () => {
    expect(parseGstA4Meta({ grRrNo: "G".repeat(40), station: "Pune" })).toEqual({ grRrNo: "G".repeat(40), station: "Pune" });
    expect(parseGstA4Meta({ grRrNo: "G".repeat(41), station: "Pune" })).toBeUndefined();
    expect(parseGstA4Meta("Pune")).toBeUndefined();
  });

  it("drops the place of supply when the customer's GSTIN names the state", () => {
    const meta = { placeOfSupplyStateCode: "27", vehicleNo: "MH12" };
    expect(gstA4MetaForSave(meta, "29AAGCB7383J1Z4")).toEqual({ vehicleNo: "MH12" });
    expect(gstA4MetaForSave(meta, "")).toEqual(meta);
  });
});
