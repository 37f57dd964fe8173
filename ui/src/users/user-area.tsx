import { Lock, Users } from "lucide-react";
import { Button } from "../shared/kit/button";
import { Separator } from "../shared/kit/separator";
import { useSettings } from "../shared/settings/settings-store";
import { roleLabel } from "./permissions";
import { sessionStore, useCurrentUser } from "./session";

// The header's user part: only with user control on and somebody signed in.
// Both buttons lock; the next PIN signs in whoever it belongs to.
export function UserArea() {
  const { security_enabled } = useSettings();
  const user = useCurrentUser();
  if (!security_enabled || !user) return null;
  return (
    <>
      <Separator orientation="vertical" className="h-8!" />
      <div className="flex items-center gap-2" data-testid="user-area">
        <div className="min-w-0 leading-tight">
          {/* A long name is cut, whole in the tooltip: the header is one line. */}
          <div
            className="max-w-[120px] truncate text-[13px] font-semibold"
            title={user.name}
            data-testid="user-name"
          >
            {user.name}
          </div>
          <div className="text-xs text-muted-foreground" data-testid="user-role">
            {roleLabel(user.role)}
          </div>
        </div>
        <Button size="xs" variant="outline" onClick={() => sessionStore.lock()}>
          <Lock /> Bloquear
        </Button>
        {/* Below 1280 px its icon alone, so the header stays one line at 1024. */}
        <Button
          size="xs"
          variant="ghost"
          aria-label="Cambiar de usuario"
          title="Cambiar de usuario"
          onClick={() => sessionStore.lock()}
        >
          <Users /> <span className="hidden xl:inline">Cambiar de usuario</span>
        </Button>
      </div>
    </>
  );
}
