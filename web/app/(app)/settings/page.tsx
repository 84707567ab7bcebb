"use client";

import { useEffect } from "react";

import { useReplaceRoute } from "@/components/app-shell/use-app-route";
import { PageLoading } from "@/components/ui/page-loading";
import { SETTINGS_ROOT_REDIRECT } from "@/lib/settings/settings-nav";

export default function SettingsPage() {
  const replace = useReplaceRoute();
  useEffect(() => replace(SETTINGS_ROOT_REDIRECT), [replace]);
  return <PageLoading />;
}
