// Users for the tests of this folder, built from the same record the back
// end answers.
import type { AppUser, PermissionKey } from "./users-api";

export function makeUser(
  id: number,
  name: string,
  role: "owner" | "cashier",
  granted: PermissionKey[] = [],
  extra: Partial<AppUser> = {},
): AppUser {
  const flags = {
    can_cancel_sale: false,
    can_cash_movement: false,
    can_close_register: false,
    can_edit_products: false,
    can_manage_purchases: false,
    can_view_reports: false,
    can_give_credit: false,
    can_discount: false,
  };
  for (const key of granted) flags[key] = true;
  return { id, name, role, has_pin: true, is_active: true, ...flags, ...extra };
}

export const OWNER = makeUser(1, "Lupe", "owner");
export const CASHIER = makeUser(2, "Rosa", "cashier", ["can_discount"]);
