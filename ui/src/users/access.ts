// The seam where user control plugs into the frame. While it is off (the
// only state the program knows until users with PINs exist), nobody is
// signed in and every guarded action is allowed at once, which is exactly
// what a request answers with user control off.
export type PermissionKey =
  | "can_cancel_sale"
  | "can_cash_movement"
  | "can_close_register"
  | "can_edit_products"
  | "can_manage_purchases"
  | "can_view_reports"
  | "can_give_credit"
  | "can_discount";

export type AppUser = { id: number; name: string; role: string };

export function requestAuthorization(
  _permission: PermissionKey | "owner",
): Promise<AppUser | null> {
  return Promise.resolve(null);
}
