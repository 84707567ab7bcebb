// Everything one stub server remembers: the fixture's records, its clock,
// sessions, answered idempotency keys, injected faults and the request log.
// One instance per server, so servers in the same process never share state.
import { randomBytes } from "node:crypto";

import type { DesktopUpdateManifest, NativeTokens } from "../../web/lib/contract/server-contract.js";
import { createFixture, type FixtureData, type StubUser } from "./fixture.js";
import type { Answer } from "./http.js";

export const ACCESS_TOKEN_TTL_SEC = 900;
export const REFRESH_TOKEN_TTL_SEC = 30 * 24 * 3600;
/** How long the authenticator step may follow the password step. */
export const MFA_TOKEN_TTL_MS = 5 * 60_000;

interface TokenGrant {
  userId: string;
  expiresAt: number;
}

export interface Fault {
  id: number;
  /** Upper-case method, or null for any. */
  method: string | null;
  /** Exact path, or a prefix when it ends in "*". */
  path: string;
  status: number | null;
  code: string | null;
  message: string | null;
  details: unknown;
  /** A raw answer body (sent instead of the error envelope). */
  body: string | null;
  contentType: string | null;
  delayMs: number;
  /** Close the connection without an answer. */
  drop: boolean;
  /**
   * Handle the request first (the write happens and is recorded), then hold
   * the answer for delayMs and send it, or drop it: a server that took a
   * change whose answer never reached the device.
   */
  afterHandling: boolean;
  /** Requests still to be hit; null for every request. */
  remaining: number | null;
}

export interface LoggedRequest {
  seq: number;
  at: string;
  method: string;
  path: string;
  query: string;
  headers: Record<string, string>;
  body: unknown;
  /** How long the stub took to work out the answer (ms), once it has; benchmarks read it. */
  handledMs?: number;
}

export interface AppVersions {
  desktop: { latest: string; minRequired: string; notes?: string };
  android: { latest: string; minRequired: string; notes?: string };
}

const DEFAULT_APP_VERSIONS: AppVersions = {
  desktop: { latest: "1.0.2", minRequired: "1.0.0" },
  android: { latest: "1.0.2", minRequired: "1.0.0" },
};

/** Body fields that never go into the request log as sent. */
const REDACTED_BODY_FIELDS: ReadonlySet<string> = new Set([
  "password",
  "currentPassword",
  "newPassword",
  "loginPassword",
  "pin",
  "merchantKey",
  "bridgeApiKey",
  "retailUnlockPassword",
  "supplierReturnPin",
  "supervisorPin",
  // The messaging service's sender token, written by the console.
  "accessToken",
]);

/** Routes whose body carries a secret under a name that is harmless elsewhere. */
const REDACTED_FIELDS_BY_PATH: Readonly<Record<string, readonly string[]>> = {
  "/api/v1/wholesale/warehouse/join": ["code"],
};

function redactForPath(path: string, body: unknown): unknown {
  const fields = REDACTED_FIELDS_BY_PATH[path];
  if (!fields || typeof body !== "object" || body === null || Array.isArray(body)) return body;
  return Object.fromEntries(Object.entries(body).map(([key, value]) => [key, fields.includes(key) ? "[redacted]" : value]));
}

/** The body with every secret field replaced, however deep it sits (card-machine keys ride inside the invoice settings). */
function redact(body: unknown): unknown {
  if (Array.isArray(body)) return body.map(redact);
  if (typeof body !== "object" || body === null) return body;
  return Object.fromEntries(
    Object.entries(body as Record<string, unknown>).map(([key, value]) => [key, REDACTED_BODY_FIELDS.has(key) ? "[redacted]" : redact(value)]),
  );
}

function newToken(): string {
  return randomBytes(24).toString("base64url");
}

export class StubState {
  data: FixtureData = createFixture();
  appVersions: AppVersions = structuredClone(DEFAULT_APP_VERSIONS);
  desktopUpdate: DesktopUpdateManifest | null = null;
  readonly faults: Fault[] = [];
  readonly requestLog: LoggedRequest[] = [];
  private clockOffsetMs = 0;
  private nextFaultId = 1;
  private nextLogSeq = 1;
  private readonly accessTokens = new Map<string, TokenGrant>();
  private readonly refreshTokens = new Map<string, TokenGrant>();
  private readonly mfaTokens = new Map<string, TokenGrant>();
  private readonly idempotentAnswers = new Map<string, Answer>();
  /** Moves on with every write request, so that what reads keep between requests (see `kept`) is worked out again. */
  private writeRevision = 0;
  private readonly keptReads = new Map<string, { revision: number; data: FixtureData; value: unknown }>();

  /** A write request is being handled: everything kept for reads is out of date. */
  noteWrite(): void {
    this.writeRevision += 1;
    this.keptReads.clear();
  }

  /**
   * What `build` works out of the records for `key`, kept until the next
   * write request (or the records are replaced) so that equal reads between
   * writes do not work it out again. `build` must read only the records.
   */
  kept<T>(key: string, build: () => T): T {
    const found = this.keptReads.get(key);
    if (found && found.revision === this.writeRevision && found.data === this.data) return found.value as T;
    const value = build();
    this.keptReads.set(key, { revision: this.writeRevision, data: this.data, value });
    return value;
  }

  /** Everything back to the fixture: records, clock, sessions, keys, faults and log. */
  reset(): void {
    this.keptReads.clear();
    this.data = createFixture();
    this.appVersions = structuredClone(DEFAULT_APP_VERSIONS);
    this.desktopUpdate = null;
    this.faults.length = 0;
    this.requestLog.length = 0;
    this.clockOffsetMs = 0;
    this.accessTokens.clear();
    this.refreshTokens.clear();
    this.mfaTokens.clear();
    this.idempotentAnswers.clear();
  }

  // --- Clock ---------------------------------------------------------------

  now(): number {
    return Date.now() + this.clockOffsetMs;
  }

  setNow(epochMs: number): void {
    this.clockOffsetMs = epochMs - Date.now();
  }

  advanceClock(ms: number): void {
    this.clockOffsetMs += ms;
  }

  // --- Sessions ------------------------------------------------------------

  issueTokens(userId: string, accessExpiresIn: number = ACCESS_TOKEN_TTL_SEC): NativeTokens {
    const accessToken = newToken();
    const refreshToken = newToken();
    const now = this.now();
    this.accessTokens.set(accessToken, { userId, expiresAt: now + accessExpiresIn * 1000 });
    this.refreshTokens.set(refreshToken, { userId, expiresAt: now + REFRESH_TOKEN_TTL_SEC * 1000 });
    return { accessToken, refreshToken, accessExpiresIn };
  }

  /** The user of a live access token; null for unknown or expired tokens. */
  userForAccessToken(accessToken: string): StubUser | null {
    const grant = this.accessTokens.get(accessToken);
    if (!grant) return null;
    if (grant.expiresAt <= this.now()) {
      this.accessTokens.delete(accessToken);
      return null;
    }
    return this.findUser(grant.userId);
  }

  /** New tokens for a live refresh token, which is used up (rotation); null otherwise. */
  refresh(refreshToken: string): NativeTokens | null {
    const grant = this.refreshTokens.get(refreshToken);
    this.refreshTokens.delete(refreshToken);
    if (!grant || grant.expiresAt <= this.now() || !this.findUser(grant.userId)) return null;
    return this.issueTokens(grant.userId);
  }

  startAuthenticatorStep(userId: string): string {
    const mfaToken = newToken();
    this.mfaTokens.set(mfaToken, { userId, expiresAt: this.now() + MFA_TOKEN_TTL_MS });
    return mfaToken;
  }

  /** The user waiting for the authenticator step; null when the step expired or never began. */
  userForAuthenticatorStep(mfaToken: string): StubUser | null {
    const grant = this.mfaTokens.get(mfaToken);
    if (!grant || grant.expiresAt <= this.now()) {
      this.mfaTokens.delete(mfaToken);
      return null;
    }
    return this.findUser(grant.userId);
  }

  endAuthenticatorStep(mfaToken: string): void {
    this.mfaTokens.delete(mfaToken);
  }

  findUser(userId: string): StubUser | null {
    return this.data.users.find((user) => user.id === userId) ?? null;
  }

  findUserByEmail(email: string): StubUser | null {
    const wanted = email.trim().toLowerCase();
    return this.data.users.find((user) => user.email.toLowerCase() === wanted) ?? null;
  }

  // --- Idempotent writes ---------------------------------------------------

  answeredWrite(key: string): Answer | null {
    const answer = this.idempotentAnswers.get(key);
    return answer ? structuredClone(answer) : null;
  }

  rememberWrite(key: string, answer: Answer): void {
    this.idempotentAnswers.set(key, structuredClone(answer));
  }

  // --- Faults and log --------------------------------------------------------

  addFault(fault: Omit<Fault, "id">): Fault {
    const added = { ...fault, id: this.nextFaultId++ };
    this.faults.push(added);
    return added;
  }

  /** The first fault that matches the request, counted as hit. */
  takeFault(method: string, path: string): Fault | null {
    const index = this.faults.findIndex(
      (fault) =>
        (fault.method === null || fault.method === method) &&
        (fault.path.endsWith("*") ? path.startsWith(fault.path.slice(0, -1)) : path === fault.path),
    );
    const fault = index === -1 ? undefined : this.faults[index];
    if (!fault) return null;
    if (fault.remaining !== null) {
      fault.remaining -= 1;
      if (fault.remaining <= 0) this.faults.splice(index, 1);
    }
    return fault;
  }

  logRequest(entry: Omit<LoggedRequest, "seq" | "at">): LoggedRequest {
    const logged = { ...entry, body: redact(redactForPath(entry.path, entry.body)), seq: this.nextLogSeq++, at: new Date(this.now()).toISOString() };
    this.requestLog.push(logged);
    return logged;
  }
}
