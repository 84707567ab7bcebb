import { describe, expect, it } from "vitest";

import { ApiClientError } from "./api-errors";
import { formAlertFromEnvelope, formAlertFromError } from "./form-alert";

describe("formAlertFromError", () => {
  it.each([
    {
      case: "a validation refusal is a warning",
      error: new ApiClientError(400, "VALIDATION_ERROR", "Phone must be 10 digits"),
      alert: { kind: "warning", message: "Phone must be 10 digits" },
    },
    { case: "another API error is an error", error: new ApiClientError(403, "FORBIDDEN", "Not allowed"), alert: { kind: "error", message: "Not allowed" } },
    { case: "a thrown text", error: "Printer offline", alert: { kind: "error", message: "Printer offline" } },
    { case: "nothing to say", error: new Error(""), alert: { kind: "error", message: "Something went wrong. Please try again." } },
  ])("$case", ({ error, alert }) => {
    expect(formAlertFromError(error)).toEqual(alert);
  });
});

describe("formAlertFromEnvelope", () => {
  it.each([
    {
      case: "validation, in the client's wording",
      envelope: { error: { code: "VALIDATION_ERROR", message: "Invalid input" } },
      alert: { kind: "warning", message: "Please check your input and try again." },
    },
    {
      case: "another refusal, in the client's wording",
      envelope: { error: { code: "RATE_LIMITED", message: "Too many requests" } },
      alert: { kind: "error", message: "Too many attempts. Please wait a minute and try again." },
    },
    { case: "no error text", envelope: { error: { code: "INTERNAL_ERROR" } }, alert: { kind: "error", message: "Request failed" } },
    { case: "not an envelope", envelope: "<html>", alert: { kind: "error", message: "Request failed" } },
  ])("$case", ({ envelope, alert }) => {
    expect(formAlertFromEnvelope(envelope)).toEqual(alert);
  });
});
