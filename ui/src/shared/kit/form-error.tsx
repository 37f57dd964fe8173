import type * as React from "react";

// The one error line of a form or dialog: the text exactly as the back end
// or the form's own check worded it, announced to assistive technology.
// A reserved line keeps its height while empty, so that the buttons right
// below it do not move when a message comes.
export function FormError({
  children,
  reserve = false,
}: {
  children: React.ReactNode;
  reserve?: boolean;
}) {
  if (!children && !reserve) return null;
  return (
    <p
      role="alert"
      data-slot="form-error"
      className={reserve ? "min-h-5 text-sm text-destructive" : "text-sm text-destructive"}
    >
      {children}
    </p>
  );
}
