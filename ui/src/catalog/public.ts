// What the other subsystems may use of the catalogue: a product's thumbnail
// and the quick registration of a product from the point of sale. (The
// stock page is in panels.ts; the product search field of the back-office
// screens lives in shared/product-picker.)
export { ProductThumb } from "./product-thumb";
export { QuickProductDialog } from "./quick-product-dialog";
