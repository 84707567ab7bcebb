// The signed-in frame and the sign-in frame, as the route layouts mount them.
export { AppLayoutClient } from "./app-layout-client";
export { AuthLayoutClient } from "./auth-layout-client";
export { useAuthGuard, type AuthGuardState } from "./use-auth-guard";
export { SyncStatusChip } from "./sync-status-chip";
export { useUnreadNotificationCount, useNotificationList, useMarkNotificationRead } from "./use-notifications";
export { useNavigationGroups } from "./use-navigation-groups";
