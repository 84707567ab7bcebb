// Ids made on this device. A sale's client id becomes the idempotency key of
// its post, so it must never repeat across tills: a random UUID, else 128
// random bits, never a clock reading.

function randomBytes(count: number): Uint8Array {
  const bytes = new Uint8Array(count);
  globalThis.crypto.getRandomValues(bytes);
  return bytes;
}

function uuidFromBytes(bytes: Uint8Array): string {
  const copy = Uint8Array.from(bytes);
  copy[6] = ((copy[6] ?? 0) & 0x0f) | 0x40;
  copy[8] = ((copy[8] ?? 0) & 0x3f) | 0x80;
  const hex = Array.from(copy, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** The client id of a new sale. */
export function newSaleClientId(): string {
  const cryptoApi = globalThis.crypto;
  if (typeof cryptoApi?.randomUUID === "function") return cryptoApi.randomUUID();
  return uuidFromBytes(randomBytes(16));
}

const BASE36 = "0123456789abcdefghijklmnopqrstuvwxyz";

/** "<milliseconds>-<6 random base-36 characters>": unique within one cart. */
export function newCartLineId(now: number = Date.now()): string {
  const suffix = Array.from(randomBytes(6), (byte) => BASE36[byte % 36]).join("");
  return `${now}-${suffix}`;
}
