// What the other subsystems may use of the point of sale: the product as its
// search finds it (the quick registration hands one back to the cart).
export type { ProductSearchItem } from "./sales-api";
