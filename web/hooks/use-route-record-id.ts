"use client";

import { useParams, useSearchParams } from "next/navigation";

import { NATIVE_ID_PARAM, resolveRouteId } from "@/lib/shell/native-bridge";

/**
 * The record id of the current page: the route parameter, or, on a built-in
 * page where the segment is the "_" placeholder, the nativeId query value.
 * It reads the query, so a page that uses it renders it inside <Suspense>.
 */
export function useRouteRecordId(param = "id"): string {
  const params = useParams<Record<string, string | string[]>>();
  const searchParams = useSearchParams();
  const raw = params?.[param];
  const value = Array.isArray(raw) ? raw[0] : raw;
  return resolveRouteId(value, searchParams?.get(NATIVE_ID_PARAM));
}
