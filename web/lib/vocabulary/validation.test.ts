import { describe, expect, it } from "vitest";

import { GSTIN_FORMAT_HINT } from "./input-limits";
import {
  customerDisplayName,
  emailInputChars,
  gstinInput,
  indianLocalMobileDigits,
  normalizeEmail,
  normalizeGstin,
  phoneInputChars,
  phoneInputDigits,
  pinCodeInput,
  validateCustomerName,
  validateEmail,
  validateGstin,
  validateOptionalEmail,
  validateOrgName,
  validatePassword,
  validatePersonName,
  validatePhone,
  validatePinCode,
} from "./validation";
import { emailSchema, optionalPhoneSchema, personNameSchema } from "./validation-schemas";

const emailOfLength = (length: number) => `${"a".repeat(length - "@shop.in".length)}@shop.in`;

describe("validatePassword, rules in their order", () => {
  it.each<[string | null, string | null]>([
    ["", "Please enter your password"],
    [null, "Please enter your password"],
    ["Ab 1", "Password must be at least 8 characters"], // length before spaces
    [`Aa1${"x".repeat(126)}`, "Password must be at most 128 characters"],
    ["Abcdef 12", "Password cannot contain spaces"],
    ["ABCDEF12", "Password must include a lowercase letter"],
    ["abcdef12", "Password must include an uppercase letter"],
    ["Abcdefgh", "Password must include a number"],
    ["Abcdefg1", null],
    [` Abcdef1`, "Password cannot contain spaces"], // not trimmed
  ])("%j -> %j", (password, expected) => {
    expect(validatePassword(password)).toBe(expected);
  });
});

describe("validatePhone, rules in their order", () => {
  it.each<[string, string | null]>([
    ["", null],
    ["   ", null],
    ["+91 (98765) 43210 ext 1", "Phone must be at most 20 characters"],
    ["987654321", "Enter a valid 10-digit mobile number"],
    ["1234567890123456", "Enter a valid 10-digit mobile number"],
    ["5876543210", "Indian mobile numbers start with 6, 7, 8, or 9"],
    ["+91 58765 43210", "Indian mobile numbers start with 6, 7, 8, or 9"],
    ["05876543210", "Indian mobile numbers start with 6, 7, 8, or 9"],
    ["919876543210", null],
    ["+91 98765-43210", null],
    ["09876543210", null],
    ["6123456789", null],
    ["4412345678901", null], // another country's number
  ])("%j -> %j", (phone, expected) => {
    expect(validatePhone(phone)).toBe(expected);
  });
});

describe("validateEmail, rules in their order", () => {
  it.each<[string, string | null]>([
    ["  ", "Please enter your email address"],
    [emailOfLength(160), null],
    [emailOfLength(161), "Email must be at most 160 characters"],
    ["owner@shop", "Please enter a valid email address"],
    ["owner@shop.c", "Please enter a valid email address"],
    ["owner@shop.co.", "Please enter a valid email address"],
    ["own er@shop.in", "Please enter a valid email address"],
    ["a@b@shop.in", "Please enter a valid email address"],
    ["@shop.in", "Please enter a valid email address"],
    ["  Owner@Shop.co.in ", null],
  ])("%j -> %j", (email, expected) => {
    expect(validateEmail(email)).toBe(expected);
  });

  it("lets an optional e-mail be blank", () => {
    expect(validateOptionalEmail(" ")).toBeNull();
    expect(validateOptionalEmail("x")).toBe("Please enter a valid email address");
  });
});

describe("name validators", () => {
  it.each<[() => string | null, string | null]>([
    [() => validatePersonName(" "), "Please fill in name"],
    [() => validatePersonName("A"), "Name must be at least 2 characters"],
    [() => validatePersonName("x".repeat(101)), "Name must be at most 100 characters"],
    [() => validatePersonName(" Al "), null],
    [() => validatePersonName("", "Staff Name"), "Please fill in staff name"],
    [() => validatePersonName("A", "Staff name"), "Staff name must be at least 2 characters"],
    [() => validateOrgName(""), "Please fill in organization name"],
    [() => validateOrgName("Z"), "Organization name must be at least 2 characters"],
    [() => validateOrgName("x".repeat(101)), "Organization name must be at most 100 characters"],
    [() => validateOrgName("Shree Traders"), null],
    [() => validateCustomerName(""), null],
    [() => validateCustomerName(` ${"x".repeat(100)} `), null],
    [() => validateCustomerName("x".repeat(101)), "Customer name must be at most 100 characters"],
  ])("case %#", (run, expected) => {
    expect(run()).toBe(expected);
  });
});

describe("PIN code and GSTIN validators", () => {
  it.each<[string, string | null]>([
    ["", "PIN code is required"],
    ["abc", "PIN code is required"],
    ["5600", "PIN code must be 6 digits"],
    ["560 001", null],
  ])("validatePinCode(%j) = %j", (pin, expected) => {
    expect(validatePinCode(pin)).toBe(expected);
  });

  it.each<[string, string | null]>([
    ["", null],
    ["27AABCU9603R1Z", "GSTIN must be exactly 15 characters"],
    ["27AABCU9603R0ZM", `Enter a valid GSTIN (${GSTIN_FORMAT_HINT})`],
    // the pattern alone is checked here, so the hint's own example passes
    [" 27aabcu9603r1zm ", null],
  ])("validateGstin(%j) = %j", (gstin, expected) => {
    expect(validateGstin(gstin)).toBe(expected);
  });

  it("shows the format hint in full", () => {
    expect(validateGstin("27AABCU9603R0ZM")).toBe(
      "Enter a valid GSTIN (15 characters, e.g. 27AABCU9603R1ZM (2-digit state + PAN + entity code))",
    );
  });
});

describe("normalisers and input filters", () => {
  it.each<[(text: string) => string, string, string]>([
    [normalizeEmail, "  Owner@Shop.IN ", "owner@shop.in"],
    [emailInputChars, " o w@x.in\t", "ow@x.in"],
    [emailInputChars, "a".repeat(170), "a".repeat(160)],
    [phoneInputChars, "+91 (98765)-43210 #abc", "+91 (98765)-43210 "],
    [phoneInputChars, "9".repeat(25), "9".repeat(20)],
    [phoneInputDigits, "+91 98765 43210", "9198765432"],
    [indianLocalMobileDigits, "+91 98765 43210", "9876543210"],
    [indianLocalMobileDigits, "098765 43210", "9876543210"],
    [indianLocalMobileDigits, "98765", ""],
    [pinCodeInput, "560-0019", "560001"],
    [normalizeGstin, " 27aab cu9603r1zn ", "27AABCU9603R1ZN"],
    [gstinInput, "27-aab cu9603r1zn-extra", "27AABCU9603R1ZN"],
  ])("%o(%j) = %j", (filter, input, expected) => {
    expect(filter(input)).toBe(expected);
  });

  it("joins a customer's name and phone", () => {
    expect(customerDisplayName({ name: "Asha", phone: " 98765 43210 " })).toBe("Asha · 98765 43210");
    expect(customerDisplayName({ name: "Asha", phone: "  " })).toBe("Asha");
  });
});

describe("schemas", () => {
  it("emailSchema trims, checks and lower-cases", () => {
    expect(emailSchema.parse("  Owner@Shop.IN ")).toBe("owner@shop.in");
    expect(emailSchema.safeParse("owner@shop").error?.issues[0]?.message).toBe("Please enter a valid email address");
    expect(emailSchema.safeParse(emailOfLength(161)).error?.issues[0]?.message).toBe(
      "Email must be at most 160 characters",
    );
  });

  it("optionalPhoneSchema turns blank into null and reuses the phone rules", () => {
    expect(optionalPhoneSchema.parse("  ")).toBeNull();
    expect(optionalPhoneSchema.parse(undefined)).toBeNull();
    expect(optionalPhoneSchema.parse(" 9876543210 ")).toBe("9876543210");
    expect(optionalPhoneSchema.safeParse("5876543210").error?.issues[0]?.message).toBe(
      "Indian mobile numbers start with 6, 7, 8, or 9",
    );
  });

  it("personNameSchema checks the trimmed length", () => {
    expect(personNameSchema.parse(" Al ")).toBe("Al");
    expect(personNameSchema.safeParse(" A ").error?.issues[0]?.message).toBe("Name must be at least 2 characters");
    expect(personNameSchema.safeParse("x".repeat(101)).error?.issues[0]?.message).toBe(
      "Name must be at most 100 characters",
    );
  });
});
