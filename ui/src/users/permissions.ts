// The permission flags as the screens name them. One order everywhere: the
// user form's switches, the table's chips.
import type { AppUserInput, PermissionKey, Requirement } from "./users-api";

export const ROLE_OPTIONS = [
  { value: "owner", label: "Dueño" },
  { value: "cashier", label: "Cajero" },
] as const;

// Any role other than owner reads as a cashier.
export function roleLabel(role: string): string {
  return role === "owner" ? "Dueño" : "Cajero";
}

export const PERMISSIONS: ReadonlyArray<{ key: PermissionKey; label: string; hint: string }> = [
  { key: "can_discount", label: "Hacer descuentos", hint: "Rebajar el precio de un renglón" },
  { key: "can_cancel_sale", label: "Cancelar ventas", hint: "Devuelve el inventario" },
  {
    key: "can_give_credit",
    label: "Fiar y cobrar fiado",
    hint: "Vender a crédito y registrar abonos",
  },
  {
    key: "can_cash_movement",
    label: "Entradas y retiros",
    hint: "Meter o sacar efectivo de la caja",
  },
  { key: "can_close_register", label: "Hacer el corte", hint: "Cerrar el turno de caja" },
  {
    key: "can_edit_products",
    label: "Editar productos",
    hint: "Altas, precios y ajustes de stock",
  },
  {
    key: "can_manage_purchases",
    label: "Compras y proveedores",
    hint: "Entrar a esos dos módulos",
  },
  { key: "can_view_reports", label: "Ver reportes", hint: "Ventas, resúmenes y cortes" },
];

export const PERMISSION_CHIPS: Readonly<Record<PermissionKey, string>> = {
  can_discount: "descuentos",
  can_cancel_sale: "cancelar",
  can_give_credit: "fiado",
  can_cash_movement: "efectivo",
  can_close_register: "corte",
  can_edit_products: "productos",
  can_manage_purchases: "compras",
  can_view_reports: "reportes",
};

// Completes "Pide a un encargado que teclee su PIN para …".
export const PERMISSION_PURPOSES: Readonly<Record<Requirement, string>> = {
  owner: "cambiar la configuración de la caja",
  can_cancel_sale: "cancelar una venta",
  can_cash_movement: "registrar entradas y retiros de efectivo",
  can_close_register: "hacer el corte de caja",
  can_edit_products: "dar de alta o modificar productos",
  can_manage_purchases: "entrar a Compras y Proveedores",
  can_view_reports: "ver los reportes",
  can_give_credit: "vender a fiado y registrar abonos",
  can_discount: "aplicar descuentos",
};

export const EMPTY_USER_INPUT: Readonly<AppUserInput> = Object.freeze({
  id: null,
  name: "",
  role: "cashier",
  can_cancel_sale: false,
  can_cash_movement: false,
  can_close_register: false,
  can_edit_products: false,
  can_manage_purchases: false,
  can_view_reports: false,
  can_give_credit: false,
  can_discount: false,
  is_active: true,
  pin: null,
});
