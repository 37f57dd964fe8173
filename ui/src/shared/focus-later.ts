// A dialog puts the cursor in its main field a moment after opening. The
// move must never pull the cursor out of another field the cashier has
// already gone to and is typing in, or the typing ends up in the wrong box.

import { useEffect, type RefObject } from "react";

function isTextField(el: Element | null): boolean {
  if (!(el instanceof HTMLElement)) return false;
  return (
    el.tagName === "INPUT" ||
    el.tagName === "TEXTAREA" ||
    el.tagName === "SELECT" ||
    el.isContentEditable
  );
}

export function focusUnlessTyping(el: HTMLElement | null): void {
  if (!el) return;
  const active = document.activeElement;
  if (active !== el && isTextField(active)) return;
  el.focus();
}

// For the dialog's own first focus (its `onOpenAutoFocus`): the main field,
// not whichever field comes first in the form.
export function focusOnOpen(event: Event, ref: RefObject<HTMLElement | null>) {
  if (!ref.current) return;
  event.preventDefault();
  ref.current.focus();
}

// The main field once more, a moment after the dialog opened (its content
// may still have been arriving), unless the cashier is typing elsewhere.
export function useFocusLater(ref: RefObject<HTMLElement | null>, when: boolean) {
  useEffect(() => {
    if (!when) return;
    const timer = window.setTimeout(() => focusUnlessTyping(ref.current), 100);
    return () => window.clearTimeout(timer);
  }, [ref, when]);
}
