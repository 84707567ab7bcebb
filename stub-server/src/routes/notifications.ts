// The organisation's notifications: the list (newest first), the unread
// count, marking one read, and the Android app's push registration. A real
// server raises notifications from stock levels and due dates; here tests put
// them in through /__test/notifications.
//
// The records hang off the fixture data object, which a reset replaces, so a
// reset forgets them with everything else.
import { z } from "zod";

import {
  NOTIFICATION_PATHS,
  markNotificationReadRequestSchema,
  notificationListAnswerSchema,
  pushTokenRequestSchema,
  type AppNotification,
} from "../../../web/lib/contract/notification-contract.js";
import { FIXTURE_IDS, type FixtureData } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, sessionOf, type Route } from "../router.js";
import type { StubState } from "../state.js";
import { TEST_SURFACE_PREFIX } from "./test-surface.js";

/** The list answers at most this many, newest first. */
export const NOTIFICATION_LIST_LIMIT = 100;

const TEXTS = {
  notFound: "Notification not found",
} as const;

interface StoredNotification extends AppNotification {
  /** Order of arrival, to keep notifications of the same moment in a fixed order. */
  seq: number;
}

interface AreaState {
  byOrganization: Map<string, StoredNotification[]>;
  pushTokens: Map<string, string>;
  nextSeq: number;
}

const areaStates = new WeakMap<FixtureData, AreaState>();

function areaOf(state: StubState): AreaState {
  let area = areaStates.get(state.data);
  if (!area) {
    area = { byOrganization: new Map(), pushTokens: new Map(), nextSeq: 1 };
    areaStates.set(state.data, area);
  }
  return area;
}

function notificationsOf(state: StubState, organizationId: string): StoredNotification[] {
  const area = areaOf(state);
  let list = area.byOrganization.get(organizationId);
  if (!list) {
    list = [];
    area.byOrganization.set(organizationId, list);
  }
  return list;
}

function newestFirst(list: readonly StoredNotification[]): StoredNotification[] {
  return [...list].sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt) || b.seq - a.seq);
}

function view({ seq: _seq, ...notification }: StoredNotification): AppNotification {
  void _seq;
  return notification;
}

const seededNotificationSchema = z.object({
  id: z.string().min(1).optional(),
  type: z.string().min(1),
  title: z.string(),
  body: z.string().default(""),
  metadata: z.record(z.string(), z.unknown()).nullable().optional(),
  readAt: z.string().nullable().default(null),
  createdAt: z.string().optional(),
});

const seedRequestSchema = z.object({
  organizationId: z.string().min(1).optional(),
  notifications: z.array(seededNotificationSchema),
});

/** Adds notifications for an organisation (Test Traders unless named); answers the ids in order. */
export function seedNotifications(state: StubState, organizationId: string, seeded: z.input<typeof seededNotificationSchema>[]): string[] {
  const area = areaOf(state);
  const list = notificationsOf(state, organizationId);
  return seeded.map((input) => {
    const entry = seededNotificationSchema.parse(input);
    const seq = area.nextSeq++;
    const stored: StoredNotification = {
      id: entry.id ?? `ntf-${seq}`,
      type: entry.type,
      title: entry.title,
      body: entry.body,
      ...(entry.metadata !== undefined ? { metadata: entry.metadata } : {}),
      readAt: entry.readAt,
      createdAt: entry.createdAt ?? new Date(state.now()).toISOString(),
      seq,
    };
    const existing = list.findIndex((candidate) => candidate.id === stored.id);
    if (existing === -1) list.push(stored);
    else list[existing] = stored;
    return stored.id;
  });
}

export const notificationRoutes: Route[] = [
  {
    method: "GET",
    path: NOTIFICATION_PATHS.list,
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      const list = newestFirst(notificationsOf(context.state, organization.id)).slice(0, NOTIFICATION_LIST_LIMIT).map(view);
      return ok(notificationListAnswerSchema.parse(list));
    },
  },
  {
    method: "GET",
    path: NOTIFICATION_PATHS.unreadCount,
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      const count = notificationsOf(context.state, organization.id).filter((entry) => entry.readAt === null).length;
      return ok({ count });
    },
  },
  {
    method: "PATCH",
    path: NOTIFICATION_PATHS.markRead,
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      const { id } = parseBody(markNotificationReadRequestSchema, context.request.body);
      const entry = notificationsOf(context.state, organization.id).find((candidate) => candidate.id === id);
      if (!entry) throw new ApiFailure(404, "NOT_FOUND", TEXTS.notFound);
      // Marking twice keeps the first time.
      entry.readAt ??= new Date(context.state.now()).toISOString();
      return ok(view(entry));
    },
  },
  {
    method: "POST",
    path: NOTIFICATION_PATHS.pushToken,
    access: "organization",
    handle: (context) => {
      const { token } = parseBody(pushTokenRequestSchema, context.request.body);
      areaOf(context.state).pushTokens.set(sessionOf(context).user.id, token);
      return ok({ registered: true });
    },
  },
];

export const notificationTestRoutes: Route[] = [
  {
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/notifications`,
    access: "public",
    handle: ({ state, request }) => {
      const seed = parseBody(seedRequestSchema, request.body);
      const ids = seedNotifications(state, seed.organizationId ?? FIXTURE_IDS.testTraders, seed.notifications);
      return ok({ ids }, 201);
    },
  },
];
