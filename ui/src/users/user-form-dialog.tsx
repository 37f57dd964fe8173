import * as React from "react";
import { Input } from "../shared/kit/input";
import { Field } from "../shared/kit/field";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "../shared/kit/select";
import { Switch } from "../shared/kit/switch";
import { FormDialog } from "../shared/form-dialog";
import { focusUnlessTyping } from "../shared/focus-later";
import { useCommand } from "../shared/use-command";
import { withOwnerPin } from "./access";
import { EMPTY_USER_INPUT, PERMISSIONS, ROLE_OPTIONS, roleLabel } from "./permissions";
import { cleanPin } from "./pin-entry";
import {
  createUser,
  PIN_MAX_LENGTH,
  PIN_MIN_LENGTH,
  updateUser,
  type AppUser,
  type AppUserInput,
} from "./users-api";

export const NAME_REQUIRED = "El nombre es requerido";
export const PIN_LENGTH_MESSAGE = `El PIN son entre ${PIN_MIN_LENGTH} y ${PIN_MAX_LENGTH} dígitos`;

export function inputFromUser(user: AppUser): AppUserInput {
  return {
    id: user.id,
    name: user.name,
    role: user.role,
    can_cancel_sale: user.can_cancel_sale,
    can_cash_movement: user.can_cash_movement,
    can_close_register: user.can_close_register,
    can_edit_products: user.can_edit_products,
    can_manage_purchases: user.can_manage_purchases,
    can_view_reports: user.can_view_reports,
    can_give_credit: user.can_give_credit,
    can_discount: user.can_discount,
    is_active: user.is_active,
    pin: null,
  };
}

// What the form sends, or the message that stops it. An existing user's PIN
// never travels from here: it is set in its own dialog.
export function prepareUserInput(
  form: AppUserInput,
  pin: string,
): { input: AppUserInput } | { error: string } {
  const name = form.name.trim();
  if (name === "") return { error: NAME_REQUIRED };
  const isNew = form.id === null;
  if (isNew && pin !== "" && (pin.length < PIN_MIN_LENGTH || pin.length > PIN_MAX_LENGTH))
    return { error: PIN_LENGTH_MESSAGE };
  return { input: { ...form, name, pin: isNew && pin !== "" ? pin : null } };
}

// Creates a user (no `user`) or edits one; `onSaved` after the back end
// took it.
export function UserFormDialog({
  open,
  user,
  onClose,
  onSaved,
}: {
  open: boolean;
  user: AppUser | null;
  onClose: () => void;
  onSaved: () => void;
}) {
  const [form, setForm] = React.useState<AppUserInput>(EMPTY_USER_INPUT);
  const [pin, setPin] = React.useState("");
  const nameRef = React.useRef<HTMLInputElement>(null);
  const isNew = user === null;
  const owner = form.role === "owner";
  const saving = useCommand(async (input: AppUserInput) => {
    await withOwnerPin(() => (isNew ? createUser(input) : updateUser(input).then(() => null)));
    onSaved();
    onClose();
  });
  const { clear } = saving;

  React.useEffect(() => {
    if (!open) return;
    clear();
    setPin("");
    setForm(user ? inputFromUser(user) : { ...EMPTY_USER_INPUT });
    if (user) return;
    const timer = window.setTimeout(() => focusUnlessTyping(nameRef.current), 100);
    return () => window.clearTimeout(timer);
  }, [open, user, clear]);

  function submit() {
    const prepared = prepareUserInput(form, pin);
    if ("error" in prepared) {
      saving.fail(prepared.error);
      return;
    }
    void saving.run(prepared.input);
  }

  return (
    <FormDialog
      open={open}
      onClose={onClose}
      title={isNew ? "Nuevo usuario" : "Editar usuario"}
      description="El dueño puede todo. A un cajero se le marca solo lo que necesita: lo demás se le autoriza con el PIN de un encargado cuando haga falta."
      className="gap-5 sm:max-w-xl"
      testId="user-form"
      onSubmit={submit}
      formClassName="gap-5"
      error={saving.error}
      reserveErrorLine
      busy={saving.busy}
      stayOpenWhileBusy
      submitText={isNew ? "Crear usuario" : "Guardar cambios"}
    >
      <div className="grid grid-cols-2 gap-4">
        <Field htmlFor="user-name" label="Nombre *">
          <Input
            id="user-name"
            ref={nameRef}
            placeholder="Ej. Rosa"
            value={form.name}
            onChange={(e) => setForm({ ...form, name: e.target.value })}
          />
        </Field>
        <Field htmlFor="user-role" label="Papel">
          <Select value={form.role} onValueChange={(role) => setForm({ ...form, role })}>
            <SelectTrigger id="user-role" className="w-full">
              <SelectValue>{roleLabel(form.role)}</SelectValue>
            </SelectTrigger>
            <SelectContent>
              {ROLE_OPTIONS.map((o) => (
                <SelectItem key={o.value} value={o.value}>
                  {o.label}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </Field>
      </div>
      {isNew && (
        <Field htmlFor="user-pin" label="PIN">
          <Input
            id="user-pin"
            inputMode="numeric"
            autoComplete="off"
            className="max-w-48"
            placeholder={`${PIN_MIN_LENGTH} a ${PIN_MAX_LENGTH} dígitos`}
            value={pin}
            onChange={(e) => setPin(cleanPin(e.target.value))}
          />
          <p className="text-xs text-muted-foreground">
            Puedes dejarlo vacío y ponérselo después con “Fijar PIN”.
          </p>
        </Field>
      )}
      <div className="grid gap-2">
        <div className="text-sm font-medium">Permisos</div>
        {owner && (
          <p className="text-xs text-muted-foreground">
            El dueño puede todo; estas casillas no le aplican.
          </p>
        )}
        <div className="grid grid-cols-2 gap-x-4 gap-y-3 rounded-lg border p-3">
          {PERMISSIONS.map((p) => (
            <label key={p.key} className="flex items-start gap-2.5">
              <Switch
                className="mt-0.5"
                data-permission={p.key}
                checked={owner || form[p.key]}
                disabled={owner}
                onCheckedChange={(checked) => setForm({ ...form, [p.key]: checked })}
              />
              <span className="grid gap-0.5">
                <span className="text-sm leading-none">{p.label}</span>
                <span className="text-xs text-muted-foreground">{p.hint}</span>
              </span>
            </label>
          ))}
        </div>
      </div>
      <label className="flex items-center gap-2.5 text-sm">
        <Switch
          data-testid="user-active"
          checked={form.is_active}
          onCheckedChange={(checked) => setForm({ ...form, is_active: checked })}
        />
        Usuario activo
      </label>
    </FormDialog>
  );
}
