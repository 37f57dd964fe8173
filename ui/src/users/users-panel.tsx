import * as React from "react";
import { toast } from "sonner";
import { Plus } from "lucide-react";
import { Badge } from "../shared/kit/badge";
import { Button } from "../shared/kit/button";
import { Card, CardContent } from "../shared/kit/card";
import { DropdownMenuItem } from "../shared/kit/dropdown-menu";
import { ActiveToggleItem, ListTable, RowActions } from "../shared/list-parts";
import { Input, Label } from "../shared/kit/input";
import { Skeleton } from "../shared/kit/skeleton";
import { Switch } from "../shared/kit/switch";
import { TableBody, TableCell, TableHead, TableHeader, TableRow } from "../shared/kit/table";
import { useConfirm } from "../shared/confirm";
import { useRead } from "../shared/use-read";
import { toastError } from "../shared/toast-error";
import { settingsStore, useSettings } from "../shared/settings/settings-store";
import { cn } from "../shared/utils";
import { withOwnerPin } from "./access";
import { PERMISSION_CHIPS, PERMISSIONS, roleLabel } from "./permissions";
import { sessionStore } from "./session";
import { SetPinDialog } from "./set-pin-dialog";
import { UserFormDialog } from "./user-form-dialog";
import { listUsers, setUserActive, type AppUser } from "./users-api";

// Without an active owner who has a PIN, switching user control on would
// leave the till locked with nobody able to open it.
export function hasActiveOwnerWithPin(users: ReadonlyArray<AppUser>): boolean {
  return users.some((u) => u.role === "owner" && u.has_pin && u.is_active);
}

// The automatic lock's field as saved: a decimal read leniently, whole
// minutes, never below zero.
export function parseAutoLockMinutes(text: string): number {
  const value = Number.parseFloat(text.trim().replace(",", "."));
  if (!Number.isFinite(value)) return 0;
  return Math.max(0, Math.floor(value));
}

// The "Usuarios" tab of the settings view.
export function UsersPanel() {
  const settings = useSettings();
  const confirm = useConfirm();
  // Changes read the list again quietly, without the loading rows.
  const {
    data: users,
    loading,
    refresh: reload,
  } = useRead(() => listUsers(true), [], {
    initial: [] as AppUser[],
    failText: "Error al cargar usuarios",
  });
  const [formOpen, setFormOpen] = React.useState(false);
  const [editing, setEditing] = React.useState<AppUser | null>(null);
  const [pinUser, setPinUser] = React.useState<AppUser | null>(null);
  const [autoLock, setAutoLock] = React.useState(String(settings.auto_lock_minutes));

  React.useEffect(() => {
    setAutoLock(String(settings.auto_lock_minutes));
  }, [settings.auto_lock_minutes]);

  const ownerReady = hasActiveOwnerWithPin(users);

  async function toggleSecurity(on: boolean) {
    if (on) {
      if (!ownerReady) return;
      const yes = await confirm({
        titulo: "¿Encender el control de usuarios?",
        detalle:
          "A partir de ahora la caja va a pedir PIN para entrar y para las acciones que cada quien no tenga permitidas. Asegúrate de recordar el PIN del dueño antes de continuar.",
        confirmar: "Encender",
      });
      if (!yes) return;
    }
    try {
      await withOwnerPin(() => settingsStore.update({ security_enabled: on }));
      if (!on) sessionStore.setUser(null);
      toast.success(on ? "Control de usuarios encendido" : "Control de usuarios apagado");
    } catch (e) {
      toastError(e);
    }
  }

  async function saveAutoLock() {
    const minutes = parseAutoLockMinutes(autoLock);
    try {
      await withOwnerPin(() => settingsStore.update({ auto_lock_minutes: minutes }));
      setAutoLock(String(minutes));
      toast.success("Bloqueo automático guardado");
    } catch (e) {
      toastError(e);
    }
  }

  async function setActive(user: AppUser, active: boolean) {
    try {
      await withOwnerPin(() => setUserActive(user.id, active));
      await reload();
      toast.success(active ? "Usuario reactivado" : "Usuario desactivado");
    } catch (e) {
      toastError(e);
    }
  }

  const openNew = () => {
    setEditing(null);
    setFormOpen(true);
  };

  return (
    <section className="max-w-4xl space-y-6 p-6" data-testid="users-panel">
      <Card className="gap-3 py-5">
        <CardContent className="flex items-start justify-between gap-6">
          <div>
            <h2 className="text-base font-semibold">Control de usuarios</h2>
            <p className="mt-1 text-sm text-muted-foreground">
              Apagado, la caja funciona como siempre: se abre y se vende, sin PIN ni permisos.
              Encendido, cada quien entra con su PIN y solo puede lo que le marcaste.
            </p>
          </div>
          <Switch
            aria-label="Control de usuarios"
            data-testid="security-switch"
            checked={settings.security_enabled}
            disabled={!settings.security_enabled && !ownerReady}
            onCheckedChange={(on) => void toggleSecurity(on)}
          />
        </CardContent>
        {!settings.security_enabled && !ownerReady && !loading && (
          <CardContent>
            <p
              className="rounded-md border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-800"
              data-testid="owner-note"
            >
              Primero da de alta al menos un <strong>dueño con PIN</strong>. Sin eso, encender el
              control dejaría la caja cerrada sin quién la abra.
            </p>
          </CardContent>
        )}
        {settings.security_enabled && (
          <CardContent className="grid gap-2">
            <Label htmlFor="auto-lock">Bloquear sola después de (minutos)</Label>
            <div className="flex items-center gap-2">
              <Input
                id="auto-lock"
                type="number"
                min={0}
                step={1}
                className="w-28"
                value={autoLock}
                onChange={(e) => setAutoLock(e.target.value)}
              />
              <Button variant="outline" onClick={() => void saveAutoLock()}>
                Guardar
              </Button>
            </div>
            <p className="text-xs text-muted-foreground">
              0 = nunca. Nunca se bloquea con una venta a medias en el carrito.
            </p>
          </CardContent>
        )}
      </Card>

      <div>
        <div className="mb-3 flex items-center justify-between">
          <h2 className="text-lg font-semibold">Usuarios</h2>
          <Button size="sm" onClick={openNew} data-testid="new-user">
            <Plus /> Nuevo usuario
          </Button>
        </div>
        {loading ? (
          <div className="space-y-2">
            {[0, 1, 2].map((i) => (
              <Skeleton key={i} className="h-10 w-full" />
            ))}
          </div>
        ) : users.length === 0 ? (
          <div className="flex flex-col items-center gap-1 rounded-lg border border-dashed py-10 text-sm text-muted-foreground">
            Todavía no hay usuarios.
            <Button variant="link" onClick={openNew}>
              Dar de alta al dueño
            </Button>
          </div>
        ) : (
          // Fixed columns: a long name is cut in its own column and never
          // pushes what the user may do or the menu out of the window.
          <ListTable className="table-fixed">
            <TableHeader>
              <TableRow>
                <TableHead>Nombre</TableHead>
                <TableHead className="w-24">Papel</TableHead>
                <TableHead className="w-24">PIN</TableHead>
                <TableHead className="w-72">Puede</TableHead>
                <TableHead className="w-14" />
              </TableRow>
            </TableHeader>
            <TableBody>
              {users.map((u) => (
                <TableRow
                  key={u.id}
                  data-user={u.name}
                  className={cn(!u.is_active && "opacity-50")}
                >
                  <TableCell className="font-medium">
                    <div className="flex min-w-0 items-center gap-2">
                      <span className="truncate" title={u.name} data-slot="user-name">
                        {u.name}
                      </span>
                      {!u.is_active && <Badge variant="secondary">Inactivo</Badge>}
                    </div>
                  </TableCell>
                  <TableCell>{roleLabel(u.role)}</TableCell>
                  <TableCell>
                    {u.has_pin ? (
                      <Badge className="bg-emerald-600">Puesto</Badge>
                    ) : (
                      <Badge variant="outline">Sin PIN</Badge>
                    )}
                  </TableCell>
                  <TableCell className="whitespace-normal">
                    <UserAbilities user={u} />
                  </TableCell>
                  <TableCell>
                    <RowActions label={`Acciones de ${u.name}`} horizontal>
                      <DropdownMenuItem
                        onSelect={() => {
                          setEditing(u);
                          setFormOpen(true);
                        }}
                      >
                        Editar
                      </DropdownMenuItem>
                      <DropdownMenuItem onSelect={() => setPinUser(u)}>
                        {u.has_pin ? "Cambiar PIN" : "Fijar PIN"}
                      </DropdownMenuItem>
                      <ActiveToggleItem
                        active={u.is_active}
                        onToggle={(active) => void setActive(u, active)}
                      />
                    </RowActions>
                  </TableCell>
                </TableRow>
              ))}
            </TableBody>
          </ListTable>
        )}
      </div>

      <UserFormDialog
        open={formOpen}
        user={editing}
        onClose={() => setFormOpen(false)}
        onSaved={() => {
          void reload();
          toast.success("Usuario guardado");
        }}
      />
      <SetPinDialog
        user={pinUser}
        onClose={() => setPinUser(null)}
        onSaved={() => {
          void reload();
          toast.success("PIN actualizado");
        }}
      />
    </section>
  );
}

function UserAbilities({ user }: { user: AppUser }) {
  if (user.role === "owner") return <span className="text-sm">Todo</span>;
  const granted = PERMISSIONS.filter((p) => user[p.key]);
  if (granted.length === 0)
    return <span className="text-sm text-muted-foreground">Solo vender</span>;
  return (
    <span className="flex flex-wrap gap-1">
      {granted.map((p) => (
        <Badge key={p.key} variant="outline" className="font-normal">
          {PERMISSION_CHIPS[p.key]}
        </Badge>
      ))}
    </span>
  );
}
