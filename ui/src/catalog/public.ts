// What the other subsystems may use of the catalogue: a product's thumbnail,
// the quick registration of a product from the point of sale and the stock
// page that the purchases view shows as its "Inventario" tab. (The product
// search field of the back-office screens lives in shared/product-picker.)
export { ProductThumb } from "./product-thumb";
export { QuickProductDialog } from "./quick-product-dialog";
export { InventoryPanel } from "./inventory-panel";
