"use client";
// The accountant's pack now lives under GST → Export.
import { useEffect } from "react";

import { useReplaceRoute } from "@/components/app-shell/use-app-route";
import { PageLoading } from "@/components/ui/page-loading";
import { booksHref } from "@/lib/books/books-location";

export default function CaReportsPage() {
  const replace = useReplaceRoute();
  useEffect(() => replace(booksHref({ area: "gst", section: "export" })), [replace]);
  return <PageLoading />;
}
