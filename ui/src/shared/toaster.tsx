import { Toaster as Sonner } from "sonner";

// Where toasts show: centred, just under the header. The screens keep their
// actions at the foot (the pager, "Cobrar", "Registrar Compra") and at the
// right of their title row; the middle of that row is a title or the sale's
// search field, which works on while a toast is over it.
const TOAST_TOP_PX = 108;

// The toast host, placed once by the main layout; screens call `toast` from
// "sonner" directly.
export function Toaster() {
  return (
    <Sonner
      theme="light"
      position="top-center"
      offset={{ top: TOAST_TOP_PX }}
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
