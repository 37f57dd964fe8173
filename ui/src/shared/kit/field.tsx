import type * as React from "react";
import { Label } from "./input";

// A labelled part of a form: the label above its control (and whatever hint
// or buttons go with it). `htmlFor` names the control the label is for.
export function Field({
  label,
  htmlFor,
  children,
}: {
  label: React.ReactNode;
  htmlFor?: string;
  children: React.ReactNode;
}) {
  return (
    <div className="grid gap-2">
      <Label htmlFor={htmlFor}>{label}</Label>
      {children}
    </div>
  );
}
