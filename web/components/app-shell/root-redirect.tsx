"use client";

import { useEffect } from "react";

import { PageLoading } from "@/components/ui/page-loading";

import { useReplaceRoute } from "./use-app-route";

const SIGN_IN_ROUTE = "/login";

/** The root address has no page of its own: it opens the sign-in page. */
export function RootRedirect() {
  const replace = useReplaceRoute();
  useEffect(() => replace(SIGN_IN_ROUTE), [replace]);
  return <PageLoading />;
}
