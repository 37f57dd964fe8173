import type { PermissionKey } from "../users/access";

export type ViewKey =
  "pos" | "catalog" | "suppliers" | "purchases" | "reports" | "customers" | "settings";

export type NavItem = { key: ViewKey; label: string; permission: PermissionKey | "owner" | null };

// The seven views in display order; Ctrl+1..7 follow this order.
export const NAV_ITEMS: ReadonlyArray<NavItem> = [
  { key: "pos", label: "Punto de Venta", permission: null },
  { key: "catalog", label: "Productos", permission: null },
  { key: "suppliers", label: "Proveedores", permission: "can_manage_purchases" },
  { key: "purchases", label: "Compras", permission: "can_manage_purchases" },
  { key: "reports", label: "Reportes", permission: "can_view_reports" },
  { key: "customers", label: "Clientes", permission: null },
  { key: "settings", label: "Ajustes", permission: "owner" },
];
