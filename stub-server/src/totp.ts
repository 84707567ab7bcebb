// Authenticator codes (RFC 6238: HMAC-SHA1, 30-second steps, 6 digits), so the
// fixture's authenticator user signs in the way a real account does.
import { createHmac } from "node:crypto";

const STEP_MS = 30_000;
const DIGITS = 6;
const BASE32_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

function base32Decode(secret: string): Buffer {
  const clean = secret.replace(/=+$/, "").replace(/\s+/g, "").toUpperCase();
  let bits = 0;
  let value = 0;
  const bytes: number[] = [];
  for (const char of clean) {
    const index = BASE32_ALPHABET.indexOf(char);
    if (index === -1) throw new Error(`not a base32 character: ${char}`);
    value = (value << 5) | index;
    bits += 5;
    if (bits >= 8) {
      bytes.push((value >>> (bits - 8)) & 0xff);
      bits -= 8;
    }
  }
  return Buffer.from(bytes);
}

function codeForCounter(key: Buffer, counter: number): string {
  const message = Buffer.alloc(8);
  message.writeBigUInt64BE(BigInt(counter));
  const digest = createHmac("sha1", key).update(message).digest();
  const offset = (digest[digest.length - 1] ?? 0) & 0x0f;
  const binary = digest.readUInt32BE(offset) & 0x7fffffff;
  return String(binary % 10 ** DIGITS).padStart(DIGITS, "0");
}

export function totpCode(secret: string, nowMs: number): string {
  return codeForCounter(base32Decode(secret), Math.floor(nowMs / STEP_MS));
}

/** Accepts the code of this step or of the neighbouring ones, as authenticator apps drift. */
export function verifyTotp(secret: string, code: string, nowMs: number): boolean {
  const given = code.replace(/\s+/g, "");
  if (!/^\d{6}$/.test(given)) return false;
  const key = base32Decode(secret);
  const counter = Math.floor(nowMs / STEP_MS);
  return [-1, 0, 1].some((drift) => codeForCounter(key, counter + drift) === given);
}
