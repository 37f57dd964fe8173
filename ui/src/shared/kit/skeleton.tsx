import * as React from "react";
import { cn } from "../utils";

// A placeholder of what is being read (its pulse waits a moment: see the
// theme in index.css).
export function Skeleton({ className, ...props }: React.ComponentProps<"div">) {
  return (
    <div
      data-slot="skeleton"
      className={cn("animate-pulse rounded-md bg-muted", className)}
      {...props}
    />
  );
}
