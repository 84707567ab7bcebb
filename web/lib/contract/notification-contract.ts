// The notifications part of the server API, shared by the client and the
// stub server (which compiles this file, so it imports nothing but zod).
import { z } from "zod";

import { lazySchema } from "./lazy-schema.ts";

export const NOTIFICATION_PATHS = {
  list: "/api/v1/notifications",
  markRead: "/api/v1/notifications",
  unreadCount: "/api/v1/notifications/unread-count",
  pushToken: "/api/v1/notifications/push-token",
} as const;

/** One notification as the server sends it; readAt null means unread. */
export const notificationSchema = lazySchema(() => z.looseObject({
  id: z.string().min(1),
  type: z.string(),
  title: z.string(),
  body: z.string(),
  metadata: z.record(z.string(), z.unknown()).nullable().optional(),
  readAt: z.string().nullable(),
  createdAt: z.string(),
}));
export type AppNotification = z.infer<typeof notificationSchema>;

/** Data of GET /api/v1/notifications, newest first. */
export const notificationListAnswerSchema = lazySchema(() => z.array(notificationSchema));

/** Data of GET /api/v1/notifications/unread-count. */
export const unreadCountAnswerSchema = lazySchema(() => z.looseObject({ count: z.number().int().nonnegative() }));

/** Body of PATCH /api/v1/notifications: marks one notification read. */
export const markNotificationReadRequestSchema = lazySchema(() => z.object({ id: z.string().min(1) }));

/** Body of POST /api/v1/notifications/push-token (the Android app's push registration). */
export const pushTokenRequestSchema = lazySchema(() => z.object({
  token: z.string().min(1),
  platform: z.literal("android"),
}));
