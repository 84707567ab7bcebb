import { cva, type VariantProps } from "class-variance-authority";
import type { ComponentProps } from "react";

import { cn } from "@/lib/utils";

export const pageContainerVariants = cva("mx-auto w-full px-4 py-6 sm:px-6", {
  variants: {
    width: {
      narrow: "max-w-2xl",
      content: "max-w-5xl",
      wide: "max-w-7xl 2xl:max-w-[1600px]",
      full: "max-w-none",
    },
  },
  defaultVariants: { width: "content" },
});

export type PageContainerProps = ComponentProps<"div"> & VariantProps<typeof pageContainerVariants>;

export function PageContainer({ className, width, ...props }: PageContainerProps) {
  return <div className={cn(pageContainerVariants({ width }), className)} {...props} />;
}
