// The customers' calls to the back end, with the records they carry.
import { invoke } from "../shared/invoke";

export type CustomerWithBalance = {
  id: number;
  name: string;
  phone: string | null;
  notes: string | null;
  credit_limit: number | null;
  is_active: boolean;
  balance: number;
};

export type CustomerInput = {
  id: number | null;
  name: string;
  phone: string | null;
  notes: string | null;
  credit_limit: number | null;
  is_active: boolean;
};

export const EMPTY_CUSTOMER: Readonly<CustomerInput> = Object.freeze({
  id: null,
  name: "",
  phone: null,
  notes: null,
  credit_limit: null,
  is_active: true,
});

export type CustomerPage = {
  items: CustomerWithBalance[];
  total: number;
  page: number;
  per_page: number;
  total_debt: number;
};

export type AccountEntry = {
  kind: "sale" | "payment";
  id: number;
  date: string;
  folio: string | null;
  amount: number;
  balance_after: number;
  method: string | null;
  note: string | null;
};

export type CustomerAccount = { customer: CustomerWithBalance; entries: AccountEntry[] };

export type CustomerQuery = {
  page: number;
  perPage: number;
  search: string | null;
  onlyDebtors: boolean;
  includeInactive: boolean;
};

export function listCustomers(q: CustomerQuery) {
  return invoke<CustomerPage>("list_customers", q);
}

export function getCustomer(id: number) {
  return invoke<CustomerWithBalance | null>("get_customer", { id });
}

export function createCustomer(customer: CustomerInput) {
  return invoke<CustomerWithBalance>("create_customer", { customer });
}

export function updateCustomer(customer: CustomerInput) {
  return invoke<null>("update_customer", { customer });
}

export function setCustomerActive(id: number, active: boolean) {
  return invoke<null>("set_customer_active", { id, active });
}

export function getCustomerAccount(customerId: number) {
  return invoke<CustomerAccount>("get_customer_account", { customerId });
}

export type CustomerPaymentInput = {
  customer_id: number;
  amount: number;
  payment_method: string;
  reference: string | null;
  notes: string | null;
};

export function recordCustomerPayment(input: CustomerPaymentInput) {
  return invoke<null>("record_customer_payment", { input });
}
