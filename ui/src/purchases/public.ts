// What the other subsystems may use of purchases: the view itself. The
// product search it shares with the stock panel is the shared ProductPicker.
export { PurchasesScreen } from "./purchases-screen";
