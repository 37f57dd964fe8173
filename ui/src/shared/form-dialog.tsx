// The frame every form dialog shares: the title and its line of description,
// the fields, the error line, and "Cancelar" beside the submit button, which
// reads as busy while the command runs. Enter in a field submits the form.
//
// `onSubmit` holds the form's own checks and starts the command (see
// useCommand); it is not called while the command runs. An `aside` is drawn
// as a second column beside the form, behind a border; each column then
// scrolls by itself.
import * as React from "react";
import { Button } from "./kit/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "./kit/dialog";
import { FormError } from "./kit/form-error";
import { focusOnOpen } from "./focus-later";
import { cn } from "./utils";

export function FormDialog({
  open,
  onClose,
  title,
  description,
  className,
  testId,
  initialFocus,
  loading = false,
  onSubmit,
  formClassName,
  browserChecks = false,
  error,
  reserveErrorLine = false,
  busy = false,
  stayOpenWhileBusy = false,
  cancelText = "Cancelar",
  submitText,
  busyText = "Guardando...",
  submitVariant = "default",
  submitDisabled = false,
  aside,
  onKeyDown,
  children,
}: {
  open: boolean;
  onClose: () => void;
  title: React.ReactNode;
  description: React.ReactNode;
  // The dialog's own width and spacing.
  className?: string;
  testId?: string;
  // The main field, which takes the cursor on opening instead of the first one.
  initialFocus?: React.RefObject<HTMLElement | null>;
  // While the record to edit is still being read, a line says so instead of the form.
  loading?: boolean;
  onSubmit: () => void;
  formClassName?: string;
  // The browser checks the fields' own limits (min, step) before submitting.
  browserChecks?: boolean;
  error: string;
  reserveErrorLine?: boolean;
  busy?: boolean;
  // A change that must not be left half-way: no closing and no cancelling
  // until the back end has answered.
  stayOpenWhileBusy?: boolean;
  cancelText?: string;
  submitText: React.ReactNode;
  busyText?: string;
  submitVariant?: "default" | "destructive";
  submitDisabled?: boolean;
  aside?: React.ReactNode;
  // Keys pressed anywhere in the dialog, fields included.
  onKeyDown?: React.KeyboardEventHandler<HTMLDivElement>;
  children: React.ReactNode;
}) {
  const held = busy && stayOpenWhileBusy;

  function submit(event: React.FormEvent) {
    event.preventDefault();
    if (busy) return;
    onSubmit();
  }

  const main = (
    <>
      <DialogHeader>
        <DialogTitle>{title}</DialogTitle>
        <DialogDescription>{description}</DialogDescription>
      </DialogHeader>
      {loading ? (
        <p className="text-sm text-muted-foreground">Cargando...</p>
      ) : (
        <form
          onSubmit={submit}
          noValidate={!browserChecks}
          className={cn("grid gap-4", formClassName)}
        >
          {children}
          <FormError reserve={reserveErrorLine}>{error}</FormError>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onClose} disabled={held}>
              {cancelText}
            </Button>
            <Button type="submit" variant={submitVariant} disabled={busy || submitDisabled}>
              {busy ? busyText : submitText}
            </Button>
          </DialogFooter>
        </form>
      )}
    </>
  );

  return (
    <Dialog open={open} onOpenChange={(next) => !next && !held && onClose()}>
      <DialogContent
        className={cn(
          aside != null &&
            "max-md:overflow-y-auto md:grid-cols-2 md:grid-rows-[minmax(0,1fr)] md:gap-6",
          className,
        )}
        data-testid={testId}
        onKeyDown={onKeyDown}
        onOpenAutoFocus={initialFocus ? (event) => focusOnOpen(event, initialFocus) : undefined}
      >
        {/* The form keeps its place in the tree whether or not an aside
            comes and goes, so a field being typed in keeps its cursor. */}
        <div
          className={
            aside == null ? "contents" : "grid min-h-0 content-start gap-4 md:overflow-y-auto"
          }
        >
          {main}
        </div>
        {aside != null && (
          <div
            data-slot="form-dialog-aside"
            className="min-h-0 border-t pt-4 md:overflow-y-auto md:border-t-0 md:border-l md:pt-0 md:pl-6"
          >
            {aside}
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}
