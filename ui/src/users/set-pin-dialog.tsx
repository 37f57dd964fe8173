import * as React from "react";
import { Input } from "../shared/kit/input";
import { Field } from "../shared/kit/field";
import { FormDialog } from "../shared/form-dialog";
import { focusUnlessTyping } from "../shared/focus-later";
import { useCommand } from "../shared/use-command";
import { withOwnerPin } from "./access";
import { cleanPin } from "./pin-entry";
import { PIN_MAX_LENGTH, PIN_MIN_LENGTH, setUserPin, type AppUser } from "./users-api";

export const PIN_TOO_SHORT = `El PIN son al menos ${PIN_MIN_LENGTH} dígitos`;
export const PINS_DIFFER = "Los dos PIN no coinciden";

// The message that stops a new PIN, or null when it may be sent. The fields
// already keep at most eight digits.
export function checkNewPin(pin: string, repeat: string): string | null {
  if (pin.length < PIN_MIN_LENGTH) return PIN_TOO_SHORT;
  if (pin !== repeat) return PINS_DIFFER;
  return null;
}

export function SetPinDialog({
  user,
  onClose,
  onSaved,
}: {
  user: AppUser | null;
  onClose: () => void;
  onSaved: () => void;
}) {
  const [pin, setPin] = React.useState("");
  const [repeat, setRepeat] = React.useState("");
  const firstRef = React.useRef<HTMLInputElement>(null);
  const open = user !== null;
  const saving = useCommand(async (id: number, newPin: string) => {
    await withOwnerPin(() => setUserPin(id, newPin));
    onSaved();
    onClose();
  });
  const { clear } = saving;

  React.useEffect(() => {
    if (!open) return;
    setPin("");
    setRepeat("");
    clear();
    const timer = window.setTimeout(() => focusUnlessTyping(firstRef.current), 100);
    return () => window.clearTimeout(timer);
  }, [open, user, clear]);

  function submit() {
    if (!user) return;
    const refusal = checkNewPin(pin, repeat);
    if (refusal) {
      saving.fail(refusal);
      return;
    }
    void saving.run(user.id, pin);
  }

  const field = "text-center text-lg tracking-[0.4em]";
  return (
    <FormDialog
      open={open}
      onClose={onClose}
      title="Fijar PIN"
      description={
        <>
          PIN de entrada de {user?.name}. Entre {PIN_MIN_LENGTH} y {PIN_MAX_LENGTH} dígitos.
        </>
      }
      className="sm:max-w-sm"
      testId="set-pin-dialog"
      onSubmit={submit}
      error={saving.error}
      reserveErrorLine
      busy={saving.busy}
      stayOpenWhileBusy
      submitText="Guardar PIN"
    >
      <Field htmlFor="new-pin" label="PIN nuevo">
        <Input
          id="new-pin"
          ref={firstRef}
          type="password"
          inputMode="numeric"
          autoComplete="off"
          maxLength={PIN_MAX_LENGTH}
          className={field}
          value={pin}
          onChange={(e) => setPin(cleanPin(e.target.value))}
        />
      </Field>
      <Field htmlFor="repeat-pin" label="Repítelo">
        <Input
          id="repeat-pin"
          type="password"
          inputMode="numeric"
          autoComplete="off"
          maxLength={PIN_MAX_LENGTH}
          className={field}
          value={repeat}
          onChange={(e) => setRepeat(cleanPin(e.target.value))}
        />
      </Field>
    </FormDialog>
  );
}
