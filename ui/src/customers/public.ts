// What the other subsystems may use of customers: the list (the payment
// dialog's choice of whom to sell on credit) and the form to add one there.
export { listCustomers, type CustomerWithBalance } from "./customers-api";
export { CustomerFormDialog } from "./customer-form-dialog";
