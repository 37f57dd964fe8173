// The catalogue's page that another view shows: the stock page, the
// purchases view's "Inventario" tab. Apart from public.ts, which the point
// of sale imports, so that the start-up script does not carry it.
export { InventoryPanel } from "./inventory-panel";
