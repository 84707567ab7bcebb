// The signed-in user's own account (profile, password, data export, account
// deletion) and the organisation's storage measurement. A recompute leaves
// the measurement pending; the next read completes it, as the real server's
// background measurement does.
import { z } from "zod";

import type { FixtureData, OrgRole } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, sessionOf, type Route } from "../router.js";
import type { StubState } from "../state.js";
import { sessionUserView } from "../views.js";
import { buildZip } from "../zip.js";

export const STORAGE_QUOTA_BYTES = 1024 ** 3;
const OWNER_ONLY: readonly OrgRole[] = ["OWNER"];
const MIN_PASSWORD_LENGTH = 8;

export const ACCOUNT_TEXTS = {
  wrongPassword: "Current password is incorrect",
  shortPassword: "New password must be at least 8 characters",
  passwordChanged: "Password updated. Other devices have been signed out.",
  nameMismatch: "Type your full account name exactly to confirm.",
  soleOwner: "Transfer ownership of your organization before deleting your account.",
} as const;

interface Measurement {
  dataBytes: number;
  fileBytes: number;
  lastMeasuredAt: string;
  pending: boolean;
}

const measurements = new WeakMap<FixtureData, Map<string, Measurement>>();

function measure(state: StubState, organizationId: string): Measurement {
  const data = state.data;
  const owned = [data.items, data.customers, data.sales, data.staff].map((rows) =>
    (rows as unknown as Array<{ organizationId?: string }>).filter((row) => row.organizationId === organizationId),
  );
  return { dataBytes: Buffer.byteLength(JSON.stringify(owned)), fileBytes: 0, lastMeasuredAt: new Date(state.now()).toISOString(), pending: false };
}

function measurementsOf(state: StubState): Map<string, Measurement> {
  let map = measurements.get(state.data);
  if (!map) {
    map = new Map();
    measurements.set(state.data, map);
  }
  return map;
}

/** The organisation's measurement; a pending one is completed by this read. */
export function readStorage(state: StubState, organizationId: string): Measurement {
  const map = measurementsOf(state);
  const current = map.get(organizationId);
  if (!current || current.pending) {
    const fresh = measure(state, organizationId);
    // The first read after a recompute still reports it pending; the one after that has the figure.
    if (current?.pending) {
      map.set(organizationId, { ...fresh, pending: false });
      return { ...current };
    }
    map.set(organizationId, fresh);
    return fresh;
  }
  return current;
}

export function requestRemeasure(state: StubState, organizationId: string): void {
  const current = readStorage(state, organizationId);
  measurementsOf(state).set(organizationId, { ...current, pending: true });
}

export function storageUsageView(measurement: Measurement) {
  return {
    usedBytes: measurement.dataBytes + measurement.fileBytes,
    dataBytes: measurement.dataBytes,
    fileBytes: measurement.fileBytes,
    quotaBytes: STORAGE_QUOTA_BYTES,
    cloudEnabled: true,
    byCategory: [{ category: "shop-data", count: 0, bytes: measurement.dataBytes }],
    lastMeasuredAt: measurement.lastMeasuredAt,
    lastCloudBackupAt: null,
    measurementPending: measurement.pending,
  };
}

const profileSchema = z.object({ name: z.string().trim().min(1).max(120), phone: z.string().trim().max(20).nullable() });
const passwordSchema = z.object({ currentPassword: z.string().min(1), newPassword: z.string() });
const deleteSchema = z.object({ confirmName: z.string() });

/** The organisation's own calendar date, for the export's file name. */
function dateInZone(epochMs: number, timeZone: string): string {
  return new Intl.DateTimeFormat("en-CA", { timeZone, year: "numeric", month: "2-digit", day: "2-digit" }).format(new Date(epochMs));
}

export const accountStorageRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/storage/usage",
    access: "organization",
    handle: (context) => ok(storageUsageView(readStorage(context.state, scopeOf(context).organization.id))),
  },
  {
    method: "POST",
    path: "/api/v1/storage/recompute",
    access: "organization",
    handle: (context) => {
      const organizationId = scopeOf(context).organization.id;
      requestRemeasure(context.state, organizationId);
      return ok(storageUsageView(readStorage(context.state, organizationId)));
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/auth/me",
    access: "user",
    handle: (context) => {
      const user = sessionOf(context).user;
      const body = parseBody(profileSchema, context.request.body);
      user.name = body.name;
      user.phone = body.phone === null || body.phone === "" ? null : body.phone;
      return ok({ name: user.name, phone: user.phone });
    },
  },
  {
    method: "POST",
    path: "/api/v1/auth/change-password",
    access: "user",
    handle: (context) => {
      const user = sessionOf(context).user;
      const body = parseBody(passwordSchema, context.request.body);
      if (body.currentPassword !== user.password) throw new ApiFailure(400, "INVALID_PASSWORD", ACCOUNT_TEXTS.wrongPassword);
      if (body.newPassword.length < MIN_PASSWORD_LENGTH) throw new ApiFailure(400, "VALIDATION_ERROR", ACCOUNT_TEXTS.shortPassword);
      user.password = body.newPassword;
      return ok({ tokens: context.state.issueTokens(user.id), message: ACCOUNT_TEXTS.passwordChanged });
    },
  },
  {
    method: "POST",
    path: "/api/v1/user/data-export",
    access: "organization",
    roles: OWNER_ONLY,
    handle: (context) => {
      const { state } = context;
      const { organization } = scopeOf(context);
      const mine = <Row extends { organizationId?: string }>(rows: readonly Row[]) => rows.filter((row) => row.organizationId === organization.id);
      const json = (value: unknown) => Buffer.from(JSON.stringify(value, null, 2), "utf8");
      const zip = buildZip([
        { name: "organization.json", data: json({ id: organization.id, name: organization.name, businessType: organization.businessType }) },
        { name: "inventory.json", data: json(mine(state.data.items as unknown as Array<{ organizationId?: string }>)) },
        { name: "sales.json", data: json(mine(state.data.sales as unknown as Array<{ organizationId?: string }>)) },
        { name: "customers.json", data: json(mine(state.data.customers as unknown as Array<{ organizationId?: string }>)) },
        { name: "staff.json", data: json(mine(state.data.staff)) },
      ]);
      const fileName = `orvane-data-export-${dateInZone(state.now(), organization.timezone)}.zip`;
      return { status: 200, raw: zip, headers: { "Content-Type": "application/zip", "Content-Disposition": `attachment; filename="${fileName}"` } };
    },
  },
  {
    method: "POST",
    path: "/api/v1/user/delete-account",
    access: "user",
    handle: (context) => {
      const { state } = context;
      const user = sessionOf(context).user;
      const { confirmName } = parseBody(deleteSchema, context.request.body);
      if (confirmName.trim() !== user.name.trim()) throw new ApiFailure(400, "VALIDATION_ERROR", ACCOUNT_TEXTS.nameMismatch);
      const memberships = state.data.memberships.filter((entry) => entry.userId === user.id);
      for (const membership of memberships) {
        const others = state.data.memberships.filter((entry) => entry.organizationId === membership.organizationId && entry.userId !== user.id);
        const otherOwner = others.some((entry) => entry.role === "OWNER");
        if (membership.role === "OWNER" && others.length > 0 && !otherOwner) throw new ApiFailure(409, "SOLE_OWNER", ACCOUNT_TEXTS.soleOwner);
      }
      const emptied = new Set(
        memberships.map((entry) => entry.organizationId).filter((orgId) => !state.data.memberships.some((entry) => entry.organizationId === orgId && entry.userId !== user.id)),
      );
      state.data.memberships = state.data.memberships.filter((entry) => entry.userId !== user.id);
      state.data.organizations = state.data.organizations.filter((organization) => !emptied.has(organization.id));
      state.data.users = state.data.users.filter((entry) => entry.id !== user.id);
      return ok({ deleted: true, user: sessionUserView(state, user).email });
    },
  },
];
