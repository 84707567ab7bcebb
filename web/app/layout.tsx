import type { Metadata } from "next";
import type { ReactNode } from "react";

import { NativeStaticRoot } from "@/components/providers/native-static-root";
import { THEME_BOOT_SCRIPT, THEME_BOOT_SCRIPT_ID } from "@/lib/frame/theme-init-script";

import "./globals.css";

export const metadata: Metadata = {
  title: "Vantrel",
};

export default function RootLayout({ children }: { children: ReactNode }) {
  return (
    // The boot script sets the theme class on <html> before React hydrates.
    <html lang="en" suppressHydrationWarning>
      <head>
        <script id={THEME_BOOT_SCRIPT_ID} dangerouslySetInnerHTML={{ __html: THEME_BOOT_SCRIPT }} />
      </head>
      <body>
        <NativeStaticRoot>{children}</NativeStaticRoot>
      </body>
    </html>
  );
}
