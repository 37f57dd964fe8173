import type * as React from "react";

// The one error line of a form or dialog: the text exactly as the back end
// or the form's own check worded it, announced to assistive technology.
export function FormError({ children }: { children: React.ReactNode }) {
  if (!children) return null;
  return (
    <p role="alert" data-slot="form-error" className="text-sm text-destructive">
      {children}
    </p>
  );
}
