import { describe, expect, it } from "vitest";

import {
  defaultPaymentTerminalConfig,
  isPaymentTerminalReady,
  mergePaymentTerminalConfig,
  normalizePaymentTerminalConfig,
  PAYMENT_TERMINAL_PROVIDERS,
  paymentTerminalProvider,
  redactPaymentTerminalConfig,
  SECRET_MASK,
  choosePaymentTerminalProvider,
  paymentTerminalProviderDescription,
  paymentTerminalSaveBody,
  stripPaymentTerminalSecrets,
  switchPaymentTerminal,
  type PaymentTerminalConfig,
} from "./payment-terminal-config";

describe("normalizePaymentTerminalConfig", () => {
  it.each([null, undefined, "paytm", 7, ["paytm"]])("gives the defaults for %j", (raw) => {
    expect(normalizePaymentTerminalConfig(raw)).toEqual(defaultPaymentTerminalConfig);
  });

  it("reads a stored record, dropping what it cannot use", () => {
    const config = normalizePaymentTerminalConfig({
      enabled: "yes",
      provider: "square",
      autoCollect: 0,
      environment: "sandbox",
      mid: "  MID1 ",
      clientId: "   ",
      terminalId: 42,
      bridgeUrl: " http://127.0.0.1:9100/ ",
      merchantKey: SECRET_MASK,
      bridgeApiKey: "",
    });
    expect(config).toEqual({
      enabled: false,
      provider: "none",
      autoCollect: true,
      environment: "production",
      mid: "MID1",
      bridgeUrl: "http://127.0.0.1:9100",
      hasMerchantKey: false,
      hasBridgeApiKey: false,
    });
  });

  it("keeps a typed secret and flags stored ones", () => {
    const config = normalizePaymentTerminalConfig({
      enabled: true,
      provider: "paytm",
      autoCollect: false,
      environment: "staging",
      merchantKey: "k-123",
      hasBridgeApiKey: true,
    });
    expect(config).toMatchObject({ enabled: true, provider: "paytm", autoCollect: false, environment: "staging" });
    expect(config.merchantKey).toBe("k-123");
    expect(config.hasMerchantKey).toBe(true);
    expect(config.bridgeApiKey).toBeUndefined();
    expect(config.hasBridgeApiKey).toBe(true);
  });
});

describe("paymentTerminalProvider", () => {
  it("lists the providers in order and reads an unknown id as manual", () => {
    expect(PAYMENT_TERMINAL_PROVIDERS.map((provider) => provider.id)).toEqual([
      "none",
      "paytm",
      "pine_labs",
      "razorpay_pos",
      "phonepe",
      "mswipe",
      "generic_bridge",
    ]);
    expect(paymentTerminalProvider("mswipe").label).toBe("MSwipe");
    expect(paymentTerminalProvider("square").label).toBe("None (manual)");
  });
});

describe("mergePaymentTerminalConfig", () => {
  const stored: PaymentTerminalConfig = normalizePaymentTerminalConfig({
    enabled: true,
    provider: "paytm",
    mid: "MID1",
    clientId: "C1",
    hasMerchantKey: true,
  });

  it("keeps the current settings when there is no patch", () => {
    expect(mergePaymentTerminalConfig(stored, undefined)).toBe(stored);
    expect(mergePaymentTerminalConfig(null, undefined)).toBeNull();
  });

  it("keeps the stored key when the form sends the mask or nothing", () => {
    for (const merchantKey of [SECRET_MASK, "", undefined]) {
      const merged = mergePaymentTerminalConfig(stored, { mid: "MID2", merchantKey });
      expect(merged?.merchantKey).toBeUndefined();
      expect(merged?.hasMerchantKey).toBe(true);
      expect(merged?.mid).toBe("MID2");
    }
  });

  it("sends a newly typed key and flags it", () => {
    const merged = mergePaymentTerminalConfig(stored, { bridgeApiKey: " new-key " });
    expect(merged?.bridgeApiKey).toBe("new-key");
    expect(merged?.hasBridgeApiKey).toBe(true);
  });

  it("switches the machine off with the provider none, even with the switch on", () => {
    const merged = mergePaymentTerminalConfig(stored, { provider: "none", enabled: true });
    expect(merged).toMatchObject({ provider: "none", enabled: false });
  });

  it("starts from the empty settings without current ones; a blank text removes the field", () => {
    expect(mergePaymentTerminalConfig(null, { provider: "generic_bridge", enabled: true, bridgeUrl: "http://x/" })).toMatchObject({
      provider: "generic_bridge",
      enabled: true,
      bridgeUrl: "http://x",
      hasMerchantKey: false,
    });
    expect(mergePaymentTerminalConfig(stored, { mid: "  " })?.mid).toBeUndefined();
  });
});

describe("secret redaction", () => {
  it("removes both secrets and says they are stored", () => {
    const config = normalizePaymentTerminalConfig({ provider: "pine_labs", merchantKey: "mk", bridgeApiKey: "bk" });
    const redacted = redactPaymentTerminalConfig(config);
    expect(redacted).not.toHaveProperty("merchantKey");
    expect(redacted).not.toHaveProperty("bridgeApiKey");
    expect(redacted).toMatchObject({ hasMerchantKey: true, hasBridgeApiKey: true });
    expect(JSON.stringify(redacted)).not.toMatch(/mk|bk/);
  });

  it("strips a raw stored record without losing the fact that keys exist", () => {
    const stripped = stripPaymentTerminalSecrets({ provider: "paytm", merchantKey: "secret", bridgeApiKey: SECRET_MASK });
    expect(stripped).toEqual({ provider: "paytm", hasMerchantKey: true });
  });
});

describe("isPaymentTerminalReady", () => {
  const on = { enabled: true, autoCollect: true, environment: "production", hasMerchantKey: false, hasBridgeApiKey: false } as const;
  it.each<[string, Partial<PaymentTerminalConfig>, boolean]>([
    ["switched off", { enabled: false, provider: "generic_bridge", bridgeUrl: "http://x" }, false],
    ["manual", { provider: "none" }, false],
    ["paytm without client id", { provider: "paytm", mid: "M", hasMerchantKey: true }, false],
    ["paytm with a stored key", { provider: "paytm", mid: "M", clientId: "C", hasMerchantKey: true }, true],
    ["paytm with a typed key", { provider: "paytm", mid: "M", clientId: "C", merchantKey: "k" }, true],
    ["generic bridge without url", { provider: "generic_bridge", mid: "M", hasMerchantKey: true }, false],
    ["generic bridge with url", { provider: "generic_bridge", bridgeUrl: "http://x" }, true],
    ["pine labs with url", { provider: "pine_labs", bridgeUrl: "http://x" }, true],
    ["pine labs with mid and key", { provider: "pine_labs", mid: "M", hasMerchantKey: true }, true],
    ["pine labs with mid only", { provider: "pine_labs", mid: "M" }, false],
  ])("%s", (_name, fields, ready) => {
    expect(isPaymentTerminalReady({ ...on, provider: "none", ...fields })).toBe(ready);
  });
});

describe("the editor's save", () => {
  const stored = redactPaymentTerminalConfig(
    normalizePaymentTerminalConfig({ enabled: true, provider: "pine_labs", mid: "MID1", bridgeUrl: "http://127.0.0.1:9100", hasMerchantKey: true }),
  );

  it.each([
    ["a stored key and nothing typed sends the mask", stored, {}, { merchantKey: SECRET_MASK }],
    ["a typed key is sent trimmed, whatever is stored", stored, { merchantKey: " mk-new ", bridgeApiKey: "  " }, { merchantKey: "mk-new" }],
    ["no key stored and nothing typed sends no key", { ...stored, hasMerchantKey: false }, { merchantKey: "" }, {}],
    ["a key riding in the edited settings is not sent", { ...stored, hasMerchantKey: false, merchantKey: "from-state" }, {}, { merchantKey: SECRET_MASK }],
  ])("%s", (_name, config, typed, secrets) => {
    const body = paymentTerminalSaveBody(config, typed);
    expect({ merchantKey: body.merchantKey, bridgeApiKey: body.bridgeApiKey }).toEqual({ merchantKey: undefined, bridgeApiKey: undefined, ...secrets });
    expect(body).toMatchObject({ provider: "pine_labs", mid: "MID1" });
  });

  it("keeps the stored key through the settings merge when saved without typing one", () => {
    const current = normalizePaymentTerminalConfig({ enabled: true, provider: "paytm", mid: "M", clientId: "C", merchantKey: "mk-stored" });
    const merged = mergePaymentTerminalConfig(current, paymentTerminalSaveBody({ ...redactPaymentTerminalConfig(current), terminalId: "T9" }));
    expect(merged).toMatchObject({ merchantKey: "mk-stored", hasMerchantKey: true, terminalId: "T9" });
    expect(isPaymentTerminalReady(merged)).toBe(true);
  });

  it("turns the machine off when the provider becomes none, and keeps the switch for any other", () => {
    const on = switchPaymentTerminal(stored, true);
    expect(on).toMatchObject({ enabled: true, autoCollect: true });
    expect(switchPaymentTerminal(on, false)).toMatchObject({ enabled: false, autoCollect: false });
    expect(choosePaymentTerminalProvider(on, "none").enabled).toBe(false);
    expect(choosePaymentTerminalProvider(on, "mswipe")).toMatchObject({ enabled: true, provider: "mswipe" });
  });

  it.each([
    ["none", "Enter amount on the machine yourself; Vantrel records Card/UPI only."],
    ["paytm", "Wireless Payment Request — amount is pushed to Paytm card machines on your MID. Wireless"],
    ["mswipe", "Connect via MSwipe ECR bridge on the billing PC. Bridge / USB"],
  ])("describes %s with its kind of connection", (id, text) => {
    expect(paymentTerminalProviderDescription(paymentTerminalProvider(id))).toBe(text);
  });
});
