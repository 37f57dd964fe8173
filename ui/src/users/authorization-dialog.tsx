import * as React from "react";
import { Button } from "../shared/kit/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "../shared/kit/dialog";
import { PERMISSION_PURPOSES } from "./permissions";
import { padBusy, usePinEntry } from "./pin-entry";
import { PinPad } from "./pin-pad";
import { cancelAuthorization, resolveAuthorization, usePendingAuthorization } from "./session";
import { requirePermission, verifyPin, type AppUser, type Requirement } from "./users-api";

export const AUTHORIZATION_WRONG_PIN = "PIN incorrecto o sin permiso para esto";

// Who a PIN authorises for a requirement, or null. An owner-only action
// checks the PIN and the role here; every flag is checked by the back end.
export async function checkAuthoriser(key: Requirement, pin: string): Promise<AppUser | null> {
  if (key === "owner") {
    const user = await verifyPin(pin);
    return user && user.role === "owner" ? user : null;
  }
  return requirePermission(pin, key);
}

// Mounted once by the main layout; open exactly while a request waits.
export function AuthorizationDialog() {
  const key = usePendingAuthorization();
  const entry = usePinEntry({
    check: (pin) => (key ? checkAuthoriser(key, pin) : Promise.resolve(null)),
    onFound: resolveAuthorization,
    wrongMessage: AUTHORIZATION_WRONG_PIN,
  });
  const { reset } = entry;

  // Every request starts from an empty pad.
  React.useEffect(() => {
    if (key) reset();
  }, [key, reset]);

  return (
    <Dialog open={key !== null} onOpenChange={(open) => !open && cancelAuthorization()}>
      {key && (
        <DialogContent
          className="sm:max-w-sm"
          data-testid="authorization-dialog"
          // The pad takes its keys from the window; a focused digit button
          // would also take Enter and Space as a press of that digit.
          onOpenAutoFocus={(e) => {
            e.preventDefault();
            (e.currentTarget as HTMLElement | null)?.focus();
          }}
        >
          <DialogHeader>
            <DialogTitle>Se necesita autorización</DialogTitle>
            <DialogDescription>
              Pide a un encargado que teclee su PIN para {PERMISSION_PURPOSES[key]}.
            </DialogDescription>
          </DialogHeader>
          <PinPad
            size="compact"
            value={entry.pin}
            onChange={entry.type}
            disabled={padBusy(entry)}
          />
          <p role="alert" className="min-h-5 text-balance text-center text-sm text-destructive">
            {entry.error}
          </p>
          <Button variant="outline" className="w-full" onClick={cancelAuthorization}>
            Cancelar
          </Button>
        </DialogContent>
      )}
    </Dialog>
  );
}
