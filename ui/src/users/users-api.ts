// The users subsystem's calls, and the records they carry. A PIN's hash and
// salt never reach the interface: `has_pin` is all a screen learns of it.
import { invoke } from "../shared/invoke";
import type { AppUser, AppUserInput } from "../shared/wire.gen";

export type PermissionKey =
  | "can_cancel_sale"
  | "can_cash_movement"
  | "can_close_register"
  | "can_edit_products"
  | "can_manage_purchases"
  | "can_view_reports"
  | "can_give_credit"
  | "can_discount";

// What a guarded action asks for: one flag, or an owner.
export type Requirement = PermissionKey | "owner";

export type PermissionFlags = Record<PermissionKey, boolean>;

export type { AppUser, AppUserInput };

export const PIN_MIN_LENGTH = 4;
export const PIN_MAX_LENGTH = 8;

// Refusals of the back end that the screens act on rather than only show.
export const PIN_LOCKED_OUT =
  "Demasiados PIN incorrectos seguidos. Espera un minuto y vuelve a intentarlo.";
export const OWNER_PIN_NEEDED =
  "Para este cambio hace falta el PIN de un dueño (tecleado en los últimos 10 minutos)";

export const listUsers = (includeInactive: boolean) => invoke("list_users", { includeInactive });
export const createUser = (user: AppUserInput) => invoke("create_user", { user });
export const updateUser = (user: AppUserInput) => invoke("update_user", { user });
export const setUserActive = (id: number, active: boolean) =>
  invoke("set_user_active", { id, active });
export const setUserPin = (id: number, pin: string) => invoke("set_user_pin", { id, pin });
export const verifyPin = (pin: string) => invoke("verify_pin", { pin });
export const requirePermission = (pin: string, permission: PermissionKey) =>
  invoke("require_permission", { pin, permission });
