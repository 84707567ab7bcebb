// The card machine (payment terminal) settings kept in the invoice settings of
// each bill kind, and the providers a shop can connect.
//
// The merchant secrets live on the server. A secret appears in a settings
// object only on its way there, typed by the owner; everything the client
// reads back says only whether one is stored (the has-flags), and every form
// that leaves the settings module for printing or display is redacted.

export const PAYMENT_TERMINAL_PROVIDER_IDS = [
  "none",
  "paytm",
  "pine_labs",
  "razorpay_pos",
  "phonepe",
  "mswipe",
  "generic_bridge",
] as const;

export type PaymentTerminalProviderId = (typeof PAYMENT_TERMINAL_PROVIDER_IDS)[number];
export type PaymentTerminalConnection = "manual" | "wireless" | "bridge";
export type PaymentTerminalEnvironment = "production" | "staging";
export type PaymentTerminalField = "mid" | "merchantKey" | "clientId" | "terminalId" | "bridgeUrl" | "bridgeApiKey";

export interface PaymentTerminalProvider {
  id: PaymentTerminalProviderId;
  label: string;
  connection: PaymentTerminalConnection;
  /** The credential fields the editor shows, in this order. */
  fields: readonly PaymentTerminalField[];
  description: string;
}

export interface PaymentTerminalConfig {
  enabled: boolean;
  provider: PaymentTerminalProviderId;
  autoCollect: boolean;
  environment: PaymentTerminalEnvironment;
  mid?: string;
  clientId?: string;
  terminalId?: string;
  storeId?: string;
  bridgeUrl?: string;
  /** Present only on the way to the server, when the owner typed a new key. */
  merchantKey?: string;
  /** As merchantKey. */
  bridgeApiKey?: string;
  /** A merchant key is stored on the server. */
  hasMerchantKey: boolean;
  /** A bridge API key is stored on the server. */
  hasBridgeApiKey: boolean;
}

/** The terminal settings as anything but the save request may hold them. */
export type RedactedPaymentTerminalConfig = Omit<PaymentTerminalConfig, "merchantKey" | "bridgeApiKey">;

/** Stands for a stored secret in forms and requests; the server keeps the secret it replaces. */
export const SECRET_MASK = "********";

const MANUAL_PROVIDER: PaymentTerminalProvider = {
  id: "none",
  label: "None (manual)",
  connection: "manual",
  fields: [],
  description: "Enter amount on the machine yourself; Vantrel records Card/UPI only.",
};

const BRIDGE_FIELDS_WITH_KEY: readonly PaymentTerminalField[] = ["mid", "merchantKey", "terminalId", "bridgeUrl", "bridgeApiKey"];

export const PAYMENT_TERMINAL_PROVIDERS: readonly PaymentTerminalProvider[] = [
  MANUAL_PROVIDER,
  {
    id: "paytm",
    label: "Paytm EDC",
    connection: "wireless",
    fields: ["mid", "merchantKey", "clientId", "terminalId"],
    description: "Wireless Payment Request — amount is pushed to Paytm card machines on your MID.",
  },
  {
    id: "pine_labs",
    label: "Pine Labs (Plutus)",
    connection: "bridge",
    fields: BRIDGE_FIELDS_WITH_KEY,
    description: "Uses your Pine Labs wireless bridge URL or local ECR service.",
  },
  {
    id: "razorpay_pos",
    label: "Razorpay POS",
    connection: "bridge",
    fields: BRIDGE_FIELDS_WITH_KEY,
    description: "Connect via Razorpay POS bridge or merchant-configured endpoint.",
  },
  {
    id: "phonepe",
    label: "PhonePe EDC",
    connection: "bridge",
    fields: BRIDGE_FIELDS_WITH_KEY,
    description: "Connect via PhonePe merchant bridge URL (local or cloud).",
  },
  {
    id: "mswipe",
    label: "MSwipe",
    connection: "bridge",
    fields: ["mid", "terminalId", "bridgeUrl", "bridgeApiKey"],
    description: "Connect via MSwipe ECR bridge on the billing PC.",
  },
  {
    id: "generic_bridge",
    label: "Generic bridge",
    connection: "bridge",
    fields: ["bridgeUrl", "bridgeApiKey", "terminalId"],
    description: "Any machine with a local HTTP bridge (wired USB ECR, custom middleware).",
  },
];

export const defaultPaymentTerminalConfig: Readonly<PaymentTerminalConfig> = Object.freeze({
  enabled: false,
  provider: "none",
  autoCollect: true,
  environment: "production",
  hasMerchantKey: false,
  hasBridgeApiKey: false,
});

const TEXT_FIELDS = ["mid", "clientId", "terminalId", "storeId", "bridgeUrl"] as const;
type TextField = (typeof TEXT_FIELDS)[number];

const SECRETS = [
  { secret: "merchantKey", flag: "hasMerchantKey" },
  { secret: "bridgeApiKey", flag: "hasBridgeApiKey" },
] as const;

// The stub server compiles this module on its own, so it keeps its imports to none.
function recordOf(value: unknown): Record<string, unknown> | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function isProviderId(value: unknown): value is PaymentTerminalProviderId {
  return typeof value === "string" && (PAYMENT_TERMINAL_PROVIDER_IDS as readonly string[]).includes(value);
}

function providerIdOf(value: unknown): PaymentTerminalProviderId {
  return isProviderId(value) ? value : "none";
}

function environmentOf(value: unknown): PaymentTerminalEnvironment {
  return value === "staging" ? "staging" : "production";
}

/** Trimmed text, or undefined when blank or not text; the bridge URL loses its trailing "/". */
function textFieldOf(field: TextField, value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  const text = field === "bridgeUrl" ? value.trim().replace(/\/+$/, "") : value.trim();
  return text === "" ? undefined : text;
}

/** A secret that was really typed: not the mask, not blank. */
function typedSecretOf(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  const text = value.trim();
  return text === "" || text === SECRET_MASK ? undefined : text;
}

export function normalizePaymentTerminalConfig(raw: unknown): PaymentTerminalConfig {
  const record = recordOf(raw);
  const config: PaymentTerminalConfig = { ...defaultPaymentTerminalConfig };
  if (!record) return config;
  config.enabled = record.enabled === true;
  config.provider = providerIdOf(record.provider);
  config.autoCollect = record.autoCollect !== false;
  config.environment = environmentOf(record.environment);
  for (const field of TEXT_FIELDS) {
    const text = textFieldOf(field, record[field]);
    if (text !== undefined) config[field] = text;
  }
  for (const { secret, flag } of SECRETS) {
    const typed = typedSecretOf(record[secret]);
    if (typed !== undefined) config[secret] = typed;
    config[flag] = record[flag] === true || typed !== undefined;
  }
  return config;
}

export function paymentTerminalProvider(id: unknown): PaymentTerminalProvider {
  return PAYMENT_TERMINAL_PROVIDERS.find((provider) => provider.id === id) ?? MANUAL_PROVIDER;
}

/**
 * The edited settings over the stored ones. A masked or blank secret in the
 * patch keeps the stored one, so saving a form without retyping a key never
 * wipes it; "none" switches the machine off whatever the switch said.
 */
export function mergePaymentTerminalConfig(
  current: PaymentTerminalConfig | null | undefined,
  patch: unknown,
): PaymentTerminalConfig | null {
  const changes = recordOf(patch);
  if (!changes) return current ?? null;
  const base = current ? normalizePaymentTerminalConfig(current) : normalizePaymentTerminalConfig({});
  const merged: PaymentTerminalConfig = { ...base };
  if (changes.enabled !== undefined) merged.enabled = changes.enabled === true;
  if (changes.provider !== undefined) merged.provider = providerIdOf(changes.provider);
  if (changes.autoCollect !== undefined) merged.autoCollect = changes.autoCollect !== false;
  if (changes.environment !== undefined) merged.environment = environmentOf(changes.environment);
  for (const field of TEXT_FIELDS) {
    if (changes[field] === undefined) continue;
    const text = textFieldOf(field, changes[field]);
    if (text === undefined) delete merged[field];
    else merged[field] = text;
  }
  for (const { secret, flag } of SECRETS) {
    const typed = typedSecretOf(changes[secret]);
    if (typed !== undefined) merged[secret] = typed;
    merged[flag] = merged[secret] !== undefined || base[flag];
  }
  merged.enabled = merged.enabled && merged.provider !== "none";
  return merged;
}

/** The settings without either secret; the has-flags still say what the server holds. */
export function redactPaymentTerminalConfig(config: PaymentTerminalConfig | RedactedPaymentTerminalConfig): RedactedPaymentTerminalConfig {
  const { merchantKey, bridgeApiKey, ...rest } = config as PaymentTerminalConfig;
  return {
    ...rest,
    hasMerchantKey: rest.hasMerchantKey === true || typedSecretOf(merchantKey) !== undefined,
    hasBridgeApiKey: rest.hasBridgeApiKey === true || typedSecretOf(bridgeApiKey) !== undefined,
  };
}

/** Whether Card and UPI bills of this kind go through the machine. */
export function isPaymentTerminalReady(config: PaymentTerminalConfig | RedactedPaymentTerminalConfig | null | undefined): boolean {
  if (!config || !config.enabled || config.provider === "none") return false;
  const full = config as PaymentTerminalConfig;
  const hasKey = config.hasMerchantKey || typedSecretOf(full.merchantKey) !== undefined;
  if (config.provider === "paytm") return Boolean(config.mid && config.clientId && hasKey);
  if (config.provider === "generic_bridge") return Boolean(config.bridgeUrl);
  return Boolean(config.bridgeUrl || (config.mid && hasKey));
}

/**
 * A stored terminal record (as found in organisation settings) with both
 * secrets taken out and the has-flags set where one was there; for copies of
 * the settings kept on the device or written to a log.
 */
export function stripPaymentTerminalSecrets(raw: Record<string, unknown>): Record<string, unknown> {
  const stripped: Record<string, unknown> = { ...raw };
  for (const { secret, flag } of SECRETS) {
    if (typedSecretOf(raw[secret]) !== undefined) stripped[flag] = true;
    delete stripped[secret];
  }
  return stripped;
}

// ---------------------------------------------------------------------------
// The "Card machine" settings editor

export const PAYMENT_TERMINAL_TEXTS = {
  cardTitle: "Card machine",
  cardDescription:
    "Connect Paytm, Pine Labs, Razorpay POS, PhonePe, MSwipe, or a local USB bridge. Machine rent and MDR are billed to the shop — not Vantrel.",
  noProviderHint: "Select a provider above to connect a card machine, or keep None and record Card/UPI manually.",
  wirelessSuffix: " Wireless",
  bridgeSuffix: " Bridge / USB",
  switchLabel: "POS on Card / UPI",
  switchHint: "When enabled, Card and UPI bills wait for the machine before saving and printing",
  enabledNote: "Save or Save & print sends the bill amount to the card machine first. The receipt prints only after payment succeeds on the POS.",
  environmentLabel: "Environment",
  production: "Production",
  staging: "Staging / test",
  midLabel: "Merchant ID (MID)",
  midPlaceholder: "From Paytm / acquirer dashboard",
  clientIdLabel: "Client ID",
  clientIdPlaceholder: "Paytm POS integration ID",
  terminalIdLabel: "Terminal ID (TID)",
  merchantKeyLabel: "Merchant key",
  merchantKeyPlaceholder: "Paste merchant key",
  merchantKeyHint: "Stored securely on the server; never shown again after save.",
  bridgeUrlLabel: "Bridge URL",
  bridgeUrlPlaceholder: "http://127.0.0.1:9100",
  bridgeUrlHint: "Local middleware for wired USB or vendor SDK (Pine Labs, Razorpay, etc.).",
  bridgeApiKeyLabel: "Bridge API key (optional)",
  bridgeApiKeyPlaceholder: "Bearer token",
  testConnection: "Test connection",
  testFailed: "Connection test failed",
} as const;

/** Secrets the owner typed in the editor, held only until the settings are sent. */
export interface TypedPaymentTerminalSecrets {
  merchantKey?: string;
  bridgeApiKey?: string;
}

/** The provider's description with the kind of connection it makes. */
export function paymentTerminalProviderDescription(provider: PaymentTerminalProvider): string {
  if (provider.connection === "manual") return provider.description;
  return `${provider.description}${provider.connection === "wireless" ? PAYMENT_TERMINAL_TEXTS.wirelessSuffix : PAYMENT_TERMINAL_TEXTS.bridgeSuffix}`;
}

/** Choosing "none" switches the machine off; any other provider keeps the switch as it was. */
export function choosePaymentTerminalProvider<Config extends RedactedPaymentTerminalConfig>(config: Config, provider: PaymentTerminalProviderId): Config {
  return { ...config, provider, enabled: provider === "none" ? false : config.enabled };
}

/** The one switch of the editor drives both whether the machine is used and whether it collects by itself. */
export function switchPaymentTerminal<Config extends RedactedPaymentTerminalConfig>(config: Config, on: boolean): Config {
  return { ...config, enabled: on, autoCollect: on };
}

/** The placeholder of a secret field: the mask when the server holds one, so the owner sees a key is there. */
export function secretFieldPlaceholder(stored: boolean, emptyPlaceholder: string): string {
  return stored ? SECRET_MASK : emptyPlaceholder;
}

/**
 * What the settings save sends for the terminal: the edited settings, each
 * secret either as newly typed or, when one is stored and nothing was typed,
 * as the mask (which the server's merge turns back into the stored secret).
 * Any secret the edited object carried is ignored; only the typed ones count.
 */
export function paymentTerminalSaveBody(
  config: PaymentTerminalConfig | RedactedPaymentTerminalConfig,
  typed: TypedPaymentTerminalSecrets = {},
): PaymentTerminalConfig {
  const body: PaymentTerminalConfig = { ...redactPaymentTerminalConfig(config) };
  for (const { secret, flag } of SECRETS) {
    const fresh = typedSecretOf(typed[secret]);
    if (fresh !== undefined) body[secret] = fresh;
    else if (body[flag]) body[secret] = SECRET_MASK;
  }
  return body;
}
