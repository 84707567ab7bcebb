import { describe, expect, it } from "vitest";

import { SCAN_REFUSALS, scanErrorText } from "./staff-scan";

describe("scanErrorText", () => {
  it.each([
    ["STAFF_NOT_RECOGNIZED: Staff not recognized", "Staff not recognized", "Generate attendance barcodes in Staff → People (profile → Attendance barcode), then scan the SA-… code — not a product barcode."],
    ["INVALID_BARCODE: Please scan a valid staff attendance barcode.", "Staff not recognized", "Generate attendance barcodes in Staff → People (profile → Attendance barcode), then scan the SA-… code — not a product barcode."],
    ["STAFF_INACTIVE: Attendance cannot be recorded.", "Staff account inactive", "Attendance cannot be recorded."],
    ["UNAUTHORIZED_BARCODE", "Unauthorized staff barcode", "This barcode belongs to another organization."],
    [`FORBIDDEN: ${SCAN_REFUSALS.ownOnly}`, "Scan not allowed", "You can only scan your own barcode. Ask the owner to enable “Mark others’ attendance” on your staff profile."],
    [SCAN_REFUSALS.noMarking, "Scan not allowed", "Ask the owner to enable attendance marking on your staff profile (Staff → People → permissions)."],
    ["Your login is not linked to a staff profile", "Staff profile not linked", "Ask the owner to link your login under Staff → People."],
    ["Network down", "Scan failed", "Network down"],
  ])("%s", (message, title, description) => expect(scanErrorText(message)).toEqual({ title, description }));
});
