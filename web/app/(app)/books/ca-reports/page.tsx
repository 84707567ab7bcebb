"use client";
// The accountant's pack now lives under GST → Export.
import { useEffect } from "react";

import { PageLoading } from "@/components/ui/page-loading";
import { booksHref } from "@/lib/books/books-location";
import { navigateBundledShellRoute } from "@/lib/shell/native-bridge";
import { useRouter } from "next/navigation";

export default function CaReportsPage() {
  const router = useRouter();
  useEffect(() => {
    const target = booksHref({ area: "gst", section: "export" });
    if (!navigateBundledShellRoute(target)) router.replace(target);
  }, [router]);
  return <PageLoading />;
}
