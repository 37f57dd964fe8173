// A number field whose text the screen keeps as typed (so that "0.", "1e"
// and an emptied field stay as they are while typing), reporting bad input
// as UNREADABLE instead of the empty text the browser hands over for it.
import * as React from "react";
import { Input } from "./kit/input";
import { UNREADABLE } from "./amount-text";

type Props = Omit<React.ComponentProps<typeof Input>, "type" | "value" | "onChange"> & {
  value: string;
  onText: (text: string) => void;
};

function typed(el: HTMLInputElement): string {
  return el.validity.badInput ? UNREADABLE : el.value;
}

export function NumberInput({ value, onText, ...props }: Props) {
  // A change between two texts the browser cannot read fires no change event
  // (the value stays ""), so every input event is read; the change event
  // React adds to the same keystroke is then not reported a second time.
  const reported = React.useRef<string | null>(null);
  // The field keeps showing its bad text: given "" back, the browser leaves
  // what was typed in place.
  const shown = value === UNREADABLE ? "" : value;
  return (
    <Input
      {...props}
      type="number"
      value={shown}
      onInput={(e) => {
        reported.current = typed(e.currentTarget);
        onText(reported.current);
      }}
      onChange={(e) => {
        const text = typed(e.currentTarget);
        if (text !== reported.current) onText(text);
        reported.current = null;
      }}
    />
  );
}
