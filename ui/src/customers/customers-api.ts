// The customers' calls to the back end, with the records they carry.
import { invoke } from "../shared/invoke";
import type { CustomerInput, CustomerPaymentInput } from "../shared/wire.gen";
export type {
  AccountEntry,
  CustomerAccount,
  CustomerInput,
  CustomerPage,
  CustomerPaymentInput,
  CustomerWithBalance,
} from "../shared/wire.gen";

export const EMPTY_CUSTOMER: Readonly<CustomerInput> = Object.freeze({
  id: null,
  name: "",
  phone: null,
  notes: null,
  credit_limit: null,
  is_active: true,
});

export type CustomerQuery = {
  page: number;
  perPage: number;
  search: string | null;
  onlyDebtors: boolean;
  includeInactive: boolean;
};

export function listCustomers(q: CustomerQuery) {
  return invoke("list_customers", q);
}

export function getCustomer(id: number) {
  return invoke("get_customer", { id });
}

export function createCustomer(customer: CustomerInput) {
  return invoke("create_customer", { customer });
}

export function updateCustomer(customer: CustomerInput) {
  return invoke("update_customer", { customer });
}

export function setCustomerActive(id: number, active: boolean) {
  return invoke("set_customer_active", { id, active });
}

export function getCustomerAccount(customerId: number) {
  return invoke("get_customer_account", { customerId });
}

export function recordCustomerPayment(input: CustomerPaymentInput) {
  return invoke("record_customer_payment", { input });
}
