// What the other subsystems may use of suppliers: the list of suppliers
// (the purchases' supplier choice and history filter, the product form's
// supplier), how a visit schedule reads, and the view itself.
export { listSuppliers, type SupplierListItem } from "./suppliers-api";
export { describeVisitSchedule } from "./visit-schedule";
export { SuppliersScreen } from "./suppliers-screen";
