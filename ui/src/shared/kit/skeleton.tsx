import * as React from "react";
import { cn } from "../utils";

// A placeholder of what is being read. It pulses only once the reading has
// lasted a moment: the window draws on the CPU, so a pulsing placeholder is
// painted again at every frame, and on a busy day those paints took the
// page's thread from the very reading they stood for ("Reportes" came some
// 50 ms later). A reading that ends sooner shows no motion at all.
export function Skeleton({ className, ...props }: React.ComponentProps<"div">) {
  return (
    <div
      data-slot="skeleton"
      className={cn("animate-pulse rounded-md bg-muted [animation-delay:600ms]", className)}
      {...props}
    />
  );
}
