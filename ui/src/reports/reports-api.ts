// The reports' calls to the back end, with the records they carry. Every
// figure comes from these reads; the screens keep nothing between visits.
import { startAnswerWorker } from "../shared/answer-client";
import { invoke } from "../shared/invoke";
export type {
  CashMovement,
  CashRegisterSession,
  CashSessionListItem,
  CashSessionPage,
  HourlySales,
  PaymentBreakdown,
  Sale,
  SaleItem,
  SalePage,
  SalesSummary,
  SessionSummary,
  TopProduct,
} from "../shared/wire.gen";

export type SaleQuery = {
  page: number;
  perPage: number;
  dateFrom: string | null;
  dateTo: string | null;
  statusFilter: string | null;
  search: string | null;
};

export function getTodaySales() {
  // A busy day's list is megabytes: its reader starts while it is read.
  startAnswerWorker();
  return invoke("get_today_sales");
}

export function listSales(query: SaleQuery) {
  return invoke("list_sales", query);
}

export function getSaleDetail(id: number) {
  return invoke("get_sale_detail", { id });
}

export function cancelSale(saleId: number, reason: string, cancelledBy: string | null) {
  return invoke("cancel_sale", { saleId, reason, cancelledBy });
}

export function printSaleTicket(saleId: number, copies: number) {
  return invoke("print_sale_ticket", { saleId, copies });
}

export function getSalesSummary(dateFrom: string, dateTo: string) {
  return invoke("get_sales_summary", { dateFrom, dateTo });
}

export function getTopProducts(dateFrom: string, dateTo: string, limit: number) {
  return invoke("get_top_products", { dateFrom, dateTo, limit });
}

export function getHourlySales(date: string) {
  return invoke("get_hourly_sales", { date });
}

export function listCashSessions(page: number, perPage: number) {
  return invoke("list_cash_sessions", { page, perPage });
}

export function getSessionSummary(sessionId: number) {
  return invoke("get_session_summary", { sessionId });
}

export function printCashSessionTicket(sessionId: number) {
  return invoke("print_cash_session_ticket", { sessionId });
}
