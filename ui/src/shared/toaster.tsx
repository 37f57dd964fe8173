import { Toaster as Sonner } from "sonner";

// The toast host, placed once by the main layout; screens call `toast` from
// "sonner" directly.
export function Toaster() {
  return (
    <Sonner
      theme="light"
      position="bottom-right"
      style={
        {
          "--normal-bg": "var(--popover)",
          "--normal-text": "var(--popover-foreground)",
          "--normal-border": "var(--border)",
          "--border-radius": "var(--radius)",
        } as React.CSSProperties
      }
    />
  );
}
