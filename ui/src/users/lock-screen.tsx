import { Card, CardContent } from "../shared/kit/card";
import { Separator } from "../shared/kit/separator";
import { LOGO_URL, PRODUCT_NAME } from "../shared/identity";
import { useRead } from "../shared/use-read";
import { padBusy, usePinEntry } from "./pin-entry";
import { PinPad } from "./pin-pad";
import { listUsers, verifyPin, type AppUser } from "./users-api";

export const LOCK_WRONG_PIN = "PIN incorrecto";

// Shown instead of the main layout while user control is on and nobody is
// signed in. The user tags only say who works here; a PIN is what signs in.
export function LockScreen({
  storeName,
  onUnlocked,
}: {
  storeName: string;
  onUnlocked: (user: AppUser) => void;
}) {
  const { data: users } = useRead(
    () => listUsers(false).then((list) => list.filter((u) => u.is_active)),
    [],
    { initial: [] as AppUser[] },
  );
  const entry = usePinEntry({
    check: verifyPin,
    onFound: onUnlocked,
    wrongMessage: LOCK_WRONG_PIN,
  });

  return (
    // Centred by its margins, so that a card taller than a short window
    // scrolls from its top instead of losing it above the window's edge.
    <div
      className="flex h-full overflow-y-auto bg-gradient-to-br from-primary/5 via-background to-indigo-50 p-6 short:p-3"
      data-testid="lock-screen"
    >
      <Card className="m-auto w-full max-w-md short:py-0">
        <CardContent className="flex flex-col items-center gap-1 py-8 short:py-5">
          <img
            src={LOGO_URL}
            alt="Kesto POS"
            className="mb-3 size-16 rounded-2xl short:mb-1 short:size-10"
          />
          {/* A long name keeps to two lines (one in a short window), whole in
              its tooltip. */}
          <h1
            className="line-clamp-2 text-center text-xl font-semibold [overflow-wrap:anywhere] short:line-clamp-1"
            title={storeName.trim() || PRODUCT_NAME}
            data-testid="lock-store-name"
          >
            {storeName.trim() || PRODUCT_NAME}
          </h1>
          <p className="mb-6 text-sm text-muted-foreground short:mb-3">Teclea tu PIN para entrar</p>
          <PinPad value={entry.pin} onChange={entry.type} disabled={padBusy(entry)} />
          <p
            role="alert"
            className="mt-3 min-h-5 text-balance text-center text-sm text-destructive short:mt-2"
          >
            {entry.error}
          </p>
          {users.length > 0 && (
            <div className="mt-3 w-full">
              <Separator className="mb-4 short:mb-2" />
              <p className="mb-2 text-center text-xs text-muted-foreground">
                Usuarios de esta tienda
              </p>
              <ul
                className="flex max-h-24 flex-wrap justify-center gap-2 overflow-y-auto short:max-h-16"
                data-testid="lock-users"
              >
                {users.map((u) => (
                  <li
                    key={u.id}
                    className="flex min-w-0 max-w-full items-baseline gap-1 rounded-full border bg-white px-3 py-1 text-sm"
                    title={u.name}
                  >
                    <span className="min-w-0 truncate">{u.name}</span>
                    {u.role === "owner" && (
                      <span className="shrink-0 text-[10px] text-muted-foreground">dueño</span>
                    )}
                  </li>
                ))}
              </ul>
            </div>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
