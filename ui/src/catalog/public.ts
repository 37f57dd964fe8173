// What the other subsystems may use of the catalogue: a product's thumbnail
// and the quick registration of a product from the point of sale.
export { ProductThumb } from "./product-thumb";
export { QuickProductDialog } from "./quick-product-dialog";
