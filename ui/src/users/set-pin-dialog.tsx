import * as React from "react";
import { Button } from "../shared/kit/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../shared/kit/dialog";
import { Input, Label } from "../shared/kit/input";
import { errorText } from "../shared/invoke";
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
  const [error, setError] = React.useState("");
  const [saving, setSaving] = React.useState(false);
  const firstRef = React.useRef<HTMLInputElement>(null);
  const open = user !== null;

  React.useEffect(() => {
    if (!open) return;
    setPin("");
    setRepeat("");
    setError("");
    const timer = window.setTimeout(() => firstRef.current?.focus(), 100);
    return () => window.clearTimeout(timer);
  }, [open, user]);

  async function submit(event: React.FormEvent) {
    event.preventDefault();
    if (!user || saving) return;
    const refusal = checkNewPin(pin, repeat);
    if (refusal) {
      setError(refusal);
      return;
    }
    setSaving(true);
    setError("");
    try {
      await withOwnerPin(() => setUserPin(user.id, pin));
      onSaved();
      onClose();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  }

  const field = "text-center text-lg tracking-[0.4em]";
  return (
    <Dialog open={open} onOpenChange={(next) => !next && !saving && onClose()}>
      <DialogContent className="sm:max-w-sm" data-testid="set-pin-dialog">
        <form onSubmit={submit} noValidate className="grid gap-4">
          <DialogHeader>
            <DialogTitle>Fijar PIN</DialogTitle>
            <DialogDescription>
              PIN de entrada de {user?.name}. Entre {PIN_MIN_LENGTH} y {PIN_MAX_LENGTH} dígitos.
            </DialogDescription>
          </DialogHeader>
          <div className="grid gap-2">
            <Label htmlFor="new-pin">PIN nuevo</Label>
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
          </div>
          <div className="grid gap-2">
            <Label htmlFor="repeat-pin">Repítelo</Label>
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
          </div>
          <p role="alert" className="min-h-5 text-sm text-destructive">
            {error}
          </p>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onClose} disabled={saving}>
              Cancelar
            </Button>
            <Button type="submit" disabled={saving}>
              {saving ? "Guardando..." : "Guardar PIN"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
