import * as React from "react";
import { Delete } from "lucide-react";
import { Button } from "../shared/kit/button";
import { cn } from "../shared/utils";
import { PIN_MAX_LENGTH, PIN_MIN_LENGTH } from "./users-api";

type PinPadProps = {
  value: string;
  onChange: (pin: string) => void;
  disabled?: boolean;
  size?: "large" | "compact";
};

const DIGITS = ["1", "2", "3", "4", "5", "6", "7", "8", "9"];

// The PIN entry of the lock screen (large) and of the authorisation dialog
// (compact). While it is shown and enabled it takes digits, Backspace and
// Escape from anywhere in the window, so nobody has to click it first.
export function PinPad({ value, onChange, disabled = false, size = "large" }: PinPadProps) {
  const current = React.useRef({ value, onChange });
  current.current = { value, onChange };

  React.useEffect(() => {
    if (disabled) return;
    function onKey(e: KeyboardEvent) {
      if (e.ctrlKey || e.altKey || e.metaKey) return;
      const { value: pin, onChange: change } = current.current;
      if (/^[0-9]$/.test(e.key)) {
        e.preventDefault();
        if (pin.length < PIN_MAX_LENGTH) change(pin + e.key);
      } else if (e.key === "Backspace") {
        e.preventDefault();
        change(pin.slice(0, -1));
      } else if (e.key === "Escape" && pin.length > 0) {
        e.preventDefault();
        change("");
      }
    }
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [disabled]);

  const press = (digit: string) => {
    if (value.length < PIN_MAX_LENGTH) onChange(value + digit);
  };
  const large = size === "large";
  const dots = Math.max(PIN_MIN_LENGTH, value.length);
  const key = cn("font-semibold tabular-nums", large ? "h-14 text-xl short:h-12" : "h-11 text-lg");
  return (
    <div data-slot="pin-pad" data-size={size} className={cn("mx-auto", large ? "w-72" : "w-60")}>
      <div
        className="mb-5 flex h-4 items-center justify-center gap-3"
        data-testid="pin-dots"
        data-typed={value.length}
      >
        {Array.from({ length: dots }, (_, i) => (
          <span
            key={i}
            className={cn(
              "size-3.5 rounded-full transition-colors",
              i < value.length ? "bg-primary" : "bg-muted-foreground/20",
            )}
          />
        ))}
      </div>
      <div className={cn("grid grid-cols-3", large ? "gap-3" : "gap-2")}>
        {DIGITS.map((d) => (
          <Button
            key={d}
            type="button"
            variant="outline"
            className={key}
            disabled={disabled}
            onClick={() => press(d)}
          >
            {d}
          </Button>
        ))}
        <Button
          type="button"
          variant="ghost"
          className={cn(key, "text-sm font-medium")}
          disabled={disabled || value.length === 0}
          onClick={() => onChange("")}
        >
          Limpiar
        </Button>
        <Button
          type="button"
          variant="outline"
          className={key}
          disabled={disabled}
          onClick={() => press("0")}
        >
          0
        </Button>
        <Button
          type="button"
          variant="ghost"
          className={key}
          title="Borrar el último dígito"
          aria-label="Borrar el último dígito"
          disabled={disabled || value.length === 0}
          onClick={() => onChange(value.slice(0, -1))}
        >
          <Delete className="size-5" />
        </Button>
      </div>
    </div>
  );
}
