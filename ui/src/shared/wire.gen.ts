// The back end's records and commands as the page sees them. Written by
// kesto-wire-ts from the command table's declarations at every build: do
// not edit; change the declaration in src/bridge instead.
/* eslint-disable */

// What the back end accepts for a record: a field that may be null may also
// be left out.
export type Input<T> = T extends readonly (infer U)[]
  ? Input<U>[]
  : T extends object
    ? { [K in keyof T as null extends T[K] ? never : K]: Input<T[K]> } & {
        [K in keyof T as null extends T[K] ? K : never]?: Input<T[K]>;
      }
    : T;

export interface AccountEntry {
  kind: string;
  id: number;
  date: string;
  folio: string | null;
  amount: number;
  balance_after: number;
  method: string | null;
  note: string | null;
}

export interface AppSettings {
  security_enabled: boolean;
  auto_lock_minutes: number;
  printer_enabled: boolean;
  printer_name: string | null;
  printer_width: number;
  printer_header: string | null;
  printer_footer: string | null;
  printer_auto_print: boolean;
  printer_open_drawer: boolean;
  printer_copies: number;
  sync_enabled: boolean;
  sync_interval_minutes: number;
  sync_share_catalog: boolean;
  ean_community_enabled: boolean;
}

export interface AppUser {
  id: number;
  name: string;
  role: string;
  has_pin: boolean;
  can_cancel_sale: boolean;
  can_cash_movement: boolean;
  can_close_register: boolean;
  can_edit_products: boolean;
  can_manage_purchases: boolean;
  can_view_reports: boolean;
  can_give_credit: boolean;
  can_discount: boolean;
  is_active: boolean;
}

export interface AppUserInput {
  id: number | null;
  name: string;
  role: string;
  can_cancel_sale: boolean;
  can_cash_movement: boolean;
  can_close_register: boolean;
  can_edit_products: boolean;
  can_manage_purchases: boolean;
  can_view_reports: boolean;
  can_give_credit: boolean;
  can_discount: boolean;
  is_active: boolean;
  pin: string | null;
}

export interface CashMovement {
  id: number | null;
  session_id: number;
  movement_type: string;
  amount: number;
  reason: string;
  created_at: string | null;
}

export interface CashRegisterSession {
  id: number;
  opened_at: string;
  closed_at: string | null;
  opening_amount: number;
  closing_amount: number | null;
  expected_amount: number | null;
  difference: number | null;
  cashier_name: string;
  notes: string | null;
  status: string;
}

export interface CashSessionListItem {
  id: number;
  cashier_name: string;
  opened_at: string;
  closed_at: string | null;
  opening_amount: number;
  closing_amount: number | null;
  expected_amount: number | null;
  difference: number | null;
  total_sales: number;
  status: string;
}

export interface CashSessionPage {
  items: CashSessionListItem[];
  total: number;
  page: number;
  per_page: number;
}

export interface Category {
  id: number;
  name: string;
}

export interface CloseSessionInput {
  closing_amount: number;
  notes: string | null;
}

export interface ConciliationInput {
  product_id: number;
  new_quantity: number;
  reason: string;
}

export interface CreatePurchaseOrderInput {
  supplier_id: number | null;
  supplier_name: string | null;
  payment_method: string | null;
  amount_paid: number;
  notes: string | null;
  items: PurchaseOrderItemInput[];
}

export interface CreateSaleInput {
  payment_method: string;
  amount_received: number | null;
  payment_reference: string | null;
  customer_info: string | null;
  customer_id: number | null;
  user_id: number | null;
  items: SaleItemInput[];
  notes: string | null;
}

export interface CreateSaleResult {
  id: number;
  folio: string;
  subtotal: number;
  discount_total: number;
  total: number;
  change_given: number | null;
  created_at: string;
}

export interface Customer {
  id: number;
  name: string;
  phone: string | null;
  notes: string | null;
  credit_limit: number | null;
  is_active: boolean;
}

export interface CustomerAccount {
  customer: CustomerWithBalance;
  entries: AccountEntry[];
}

export interface CustomerInput {
  id: number | null;
  name: string;
  phone: string | null;
  notes: string | null;
  credit_limit: number | null;
  is_active: boolean;
}

export interface CustomerPage {
  items: CustomerWithBalance[];
  total: number;
  page: number;
  per_page: number;
  total_debt: number;
}

export interface CustomerPaymentInput {
  customer_id: number;
  amount: number;
  payment_method: string;
  reference: string | null;
  notes: string | null;
}

export interface CustomerWithBalance {
  id: number;
  name: string;
  phone: string | null;
  notes: string | null;
  credit_limit: number | null;
  is_active: boolean;
  balance: number;
}

export interface EanSuggestion {
  nombre: string;
  precio_min: number | null;
  precio_max: number | null;
  imagen: string | null;
  retailers: RetailerRef[];
  origen: string;
  exacto: boolean;
}

export interface ExportInput {
  date_from: string;
  date_to: string;
  groups: string[];
  format: string;
}

export interface ExportResult {
  path: string;
  sheets: SheetSummary[];
}

export interface HourlySales {
  hour: number;
  sale_count: number;
  total: number;
}

export interface LinkSupplierProductInput {
  supplier_id: number;
  product_id: number;
  supplier_cost: number | null;
  supplier_sku: string | null;
}

export type LookupEanResult =
  | LookupIdle
  | LookupFound
  | LookupEmpty
  | LookupNotGlobal
  | LookupFailed;

export interface LookupEmpty {
  status: "empty";
}

export interface LookupFailed {
  status: "failed";
  reason: string;
}

export interface LookupFound {
  status: "found";
  items: EanSuggestion[];
}

export interface LookupIdle {
  status: "idle";
}

export interface LookupNotGlobal {
  status: "not_global";
  nota: string;
}

export interface LowStockItem {
  product_id: number;
  product_name: string;
  barcode: string | null;
  quantity: number;
  min_stock: number;
}

export interface NegativeStockItem {
  product_id: number;
  product_name: string;
  barcode: string | null;
  quantity: number;
}

export interface OpenSessionInput {
  opening_amount: number;
  cashier_name: string;
}

export interface PaymentBreakdown {
  cash: number;
  card: number;
  transfer: number;
  terminal: number;
  mixed: number;
  credit: number;
}

export interface PendingPayment {
  supplier_id: number;
  supplier_name: string;
  total_pending: number;
  oldest_date: string;
  order_count: number;
}

export interface PrinterPort {
  name: string;
  description: string;
  kind: string;
  used_by: string[];
}

export interface PrinterScanResult {
  ports: PrinterPort[];
  printers: SystemPrinter[];
  generic_driver: boolean;
  default_name: string;
}

export interface Product {
  id: number | null;
  barcode: string | null;
  name: string;
  sale_price: number;
  cost_price: number | null;
  brand: string | null;
  supplier_id: number | null;
  category_id: number | null;
  description: string | null;
  unit: string;
  min_stock: number | null;
  is_active: boolean;
  is_bulk: boolean;
  initial_stock: number | null;
}

export interface ProductListItem {
  id: number;
  barcode: string | null;
  name: string;
  sale_price: number;
  cost_price: number | null;
  unit: string;
  is_bulk: boolean;
  stock_quantity: number | null;
  brand: string | null;
  category_name: string | null;
  category_id: number | null;
  supplier_id: number | null;
  supplier_name: string | null;
  is_active: boolean;
  min_stock: number | null;
  created_at: string;
}

export interface ProductPage {
  items: ProductListItem[];
  total: number;
  page: number;
  per_page: number;
}

export interface ProductSearchItem {
  id: number;
  barcode: string | null;
  name: string;
  sale_price: number;
  cost_price: number | null;
  unit: string;
  is_bulk: boolean;
  stock_quantity: number | null;
}

export interface PurchaseOrder {
  id: number;
  supplier_id: number | null;
  supplier_name: string | null;
  order_date: string;
  total_amount: number;
  payment_method: string | null;
  payment_status: string;
  amount_paid: number;
  notes: string | null;
  items: PurchaseOrderItem[];
}

export interface PurchaseOrderItem {
  id: number;
  product_id: number | null;
  product_name: string;
  quantity: number;
  cost_price: number;
  line_total: number;
}

export interface PurchaseOrderItemInput {
  product_id: number | null;
  product_name: string;
  quantity: number;
  cost_price: number;
}

export interface PurchaseOrderListItem {
  id: number;
  supplier_name: string | null;
  order_date: string;
  total_amount: number;
  payment_status: string;
  amount_paid: number;
  item_count: number;
}

export interface PurchaseOrderPage {
  items: PurchaseOrderListItem[];
  total: number;
  page: number;
  per_page: number;
}

export interface QuickProduct {
  name: string;
  barcode: string | null;
  sale_price: number;
}

export interface ReceivablesSummary {
  total_debt: number;
  debtor_count: number;
  top: CustomerWithBalance[];
}

export interface RestoreResult {
  restored: number;
  from_terminal: string | null;
  last_sync_at: string | null;
}

export interface RetailerRef {
  nombre: string;
  key: string | null;
  logo: string | null;
}

export interface Sale {
  id: number;
  folio: string | null;
  subtotal: number;
  discount_total: number;
  total: number;
  payment_method: string;
  amount_received: number | null;
  change_given: number | null;
  payment_reference: string | null;
  customer_info: string | null;
  customer_id: number | null;
  customer_name: string | null;
  status: string;
  cancelled_by: string | null;
  cashier_name: string;
  created_at: string;
  items: SaleItem[];
}

export interface SaleItem {
  id: number;
  item_name: string;
  item_barcode: string | null;
  quantity: number;
  unit_price: number;
  discount: number;
  line_total: number;
  is_generic: boolean;
}

export interface SaleItemInput {
  product_id: number | null;
  item_name: string;
  item_barcode: string | null;
  item_unit: string;
  quantity: number;
  unit_price: number;
  unit_cost: number | null;
  discount: number;
  is_generic: boolean;
}

export interface SalePage {
  items: Sale[];
  total: number;
  page: number;
  per_page: number;
}

export interface SalesSummary {
  total_sales: number;
  total_revenue: number;
  total_cancelled: number;
  total_discount: number;
  average_ticket: number;
  payment_breakdown: PaymentBreakdown;
}

export interface ServerStatus {
  ok: boolean;
  host: string;
  url: string;
  latency_ms: number;
  detail: string;
  technical: string;
  dev: boolean;
}

export interface SessionSummary {
  session: CashRegisterSession;
  total_sales_cash: number;
  total_entries: number;
  total_withdrawals: number;
  credit_down_payments: number;
  customer_payments_cash: number;
  movements: CashMovement[];
}

export interface SheetSummary {
  name: string;
  rows: number;
}

export interface Store {
  id: number | null;
  name: string;
  address: string;
  phone: string;
  owner_name: string;
}

export interface Supplier {
  id: number | null;
  name: string;
  contact_name: string | null;
  contact_phone: string | null;
  visit_day: string | null;
  payment_terms: string | null;
  notes: string | null;
  is_active: boolean;
}

export interface SupplierListItem {
  id: number;
  name: string;
  contact_phone: string | null;
  visit_day: string | null;
  payment_terms: string | null;
  pending_amount: number;
  is_active: boolean;
}

export interface SupplierProduct {
  supplier_id: number;
  product_id: number;
  product_name: string;
  supplier_cost: number | null;
  supplier_sku: string | null;
}

export interface SyncResult {
  ok: boolean;
  products: number;
  sales: number;
  cash_sessions: number;
  cash_movements: number;
  message: string;
}

export interface SyncState {
  enabled: boolean;
  last_run_at: string | null;
  last_ok_at: string | null;
  last_error: string | null;
  pending_sales: number;
  pending_sessions: number;
  pending_movements: number;
  pending_products: number;
}

export interface SystemPrinter {
  name: string;
  port: string;
  driver: string;
}

export interface TopProduct {
  product_name: string;
  total_quantity_sold: number;
  total_revenue: number;
  times_sold: number;
}

export interface Commands {
  activate_product: { args: { id: number }; result: null };
  activate_supplier: { args: { id: number }; result: null };
  add_cash_movement: { args: { movement: Input<CashMovement> }; result: CashMovement };
  cancel_sale: { args: { saleId: number; reason: string; cancelledBy?: string | null }; result: null };
  close_cash_session: { args: { sessionId: number; input: Input<CloseSessionInput> }; result: CashRegisterSession };
  conciliate_stock: { args: { input: Input<ConciliationInput> }; result: null };
  create_category: { args: { name: string }; result: Category };
  create_customer: { args: { customer: Input<CustomerInput> }; result: CustomerWithBalance };
  create_product: { args: { product: Input<Product> }; result: Product };
  create_purchase_order: { args: { input: Input<CreatePurchaseOrderInput> }; result: PurchaseOrder };
  create_sale: { args: { input: Input<CreateSaleInput> }; result: CreateSaleResult };
  create_supplier: { args: { supplier: Input<Supplier> }; result: Supplier };
  create_user: { args: { user: Input<AppUserInput> }; result: AppUser };
  deactivate_product: { args: { id: number }; result: null };
  delete_category: { args: { id: number }; result: null };
  delete_supplier: { args: { id: number }; result: null };
  export_reports: { args: { input: Input<ExportInput> }; result: ExportResult };
  fetch_retailer_logo: { args: { url: string }; result: string };
  fetch_suggestion_image: { args: { url: string }; result: string };
  find_product_by_barcode: { args: { barcode: string }; result: ProductSearchItem | null };
  get_customer: { args: { id: number }; result: Customer | null };
  get_customer_account: { args: { customerId: number }; result: CustomerAccount };
  get_hourly_sales: { args: { date: string }; result: HourlySales[] };
  get_low_stock: { args: {}; result: LowStockItem[] };
  get_negative_stock: { args: {}; result: NegativeStockItem[] };
  get_open_session: { args: {}; result: CashRegisterSession | null };
  get_pending_payments: { args: {}; result: PendingPayment[] };
  get_product: { args: { id: number }; result: Product | null };
  get_product_image: { args: { productId: number }; result: string | null };
  get_purchase_order: { args: { id: number }; result: PurchaseOrder | null };
  get_receivables_summary: { args: {}; result: ReceivablesSummary };
  get_sale_detail: { args: { id: number }; result: Sale | null };
  get_sales_summary: { args: { dateFrom: string; dateTo: string }; result: SalesSummary };
  get_session_summary: { args: { sessionId: number }; result: SessionSummary };
  get_settings: { args: {}; result: AppSettings };
  get_store: { args: {}; result: Store | null };
  get_supplier: { args: { id: number }; result: Supplier | null };
  get_supplier_products: { args: { supplierId: number }; result: SupplierProduct[] };
  get_sync_state: { args: {}; result: SyncState };
  get_today_sales: { args: {}; result: Sale[] };
  get_top_products: { args: { dateFrom: string; dateTo: string; limit: number }; result: TopProduct[] };
  get_user: { args: { id: number }; result: AppUser | null };
  link_supplier_product: { args: { input: Input<LinkSupplierProductInput> }; result: null };
  list_cash_sessions: { args: { page: number; perPage: number }; result: CashSessionPage };
  list_categories: { args: {}; result: Category[] };
  list_customers: { args: { page?: number | null; perPage?: number | null; search?: string | null; onlyDebtors?: boolean | null; includeInactive?: boolean | null }; result: CustomerPage };
  list_printers: { args: {}; result: string[] };
  list_products: { args: { page?: number | null; perPage?: number | null; search?: string | null; categoryId?: number | null; activeOnly?: boolean | null }; result: ProductPage };
  list_purchase_orders: { args: { page?: number | null; perPage?: number | null; supplierId?: number | null }; result: PurchaseOrderPage };
  list_sales: { args: { page: number; perPage: number; dateFrom?: string | null; dateTo?: string | null; statusFilter?: string | null; search?: string | null }; result: SalePage };
  list_suppliers: { args: { includeInactive?: boolean | null }; result: SupplierListItem[] };
  list_users: { args: { includeInactive?: boolean | null }; result: AppUser[] };
  lookup_ean: { args: { code: string; limit?: number | null }; result: LookupEanResult };
  open_cash_drawer: { args: {}; result: null };
  open_cash_session: { args: { input: Input<OpenSessionInput> }; result: CashRegisterSession };
  open_export: { args: { path: string; reveal: boolean }; result: null };
  print_cash_session_ticket: { args: { sessionId: number }; result: null };
  print_last_ticket: { args: {}; result: null };
  print_sale_ticket: { args: { saleId: number; copies?: number | null }; result: null };
  print_test_ticket: { args: {}; result: null };
  printer_setup_create: { args: { name: string; port: string }; result: null };
  printer_setup_scan: { args: {}; result: PrinterScanResult };
  quick_create_product: { args: { product: Input<QuickProduct> }; result: ProductSearchItem };
  quick_update_price: { args: { id: number; salePrice: number }; result: null };
  quick_update_stock: { args: { id: number; newQuantity: number; reason: string }; result: null };
  record_customer_payment: { args: { input: Input<CustomerPaymentInput> }; result: null };
  render_sample_ticket: { args: { header?: string | null; footer?: string | null; width: number }; result: string };
  render_ticket_preview: { args: { saleId: number }; result: string };
  require_permission: { args: { pin: string; permission: string }; result: AppUser };
  restore_catalog: { args: {}; result: RestoreResult };
  save_product_image: { args: { productId: number; url: string }; result: null };
  save_store: { args: { store: Input<Store> }; result: Store };
  search_products: { args: { query: string; limit?: number | null }; result: ProductSearchItem[] };
  server_status: { args: {}; result: ServerStatus };
  set_customer_active: { args: { id: number; active: boolean }; result: null };
  set_user_active: { args: { id: number; active: boolean }; result: null };
  set_user_pin: { args: { id: number; pin?: string | null }; result: null };
  sync_now: { args: {}; result: SyncResult };
  unlink_supplier_product: { args: { supplierId: number; productId: number }; result: null };
  update_category: { args: { id: number; name: string }; result: null };
  update_customer: { args: { customer: Input<CustomerInput> }; result: null };
  update_payment_status: { args: { id: number; amountPaid: number }; result: null };
  update_product: { args: { product: Input<Product> }; result: null };
  update_settings: { args: { settings: Input<AppSettings> }; result: null };
  update_store: { args: { store: Input<Store> }; result: Store };
  update_supplier: { args: { supplier: Input<Supplier> }; result: null };
  update_user: { args: { user: Input<AppUserInput> }; result: null };
  users_configured: { args: {}; result: boolean };
  verify_pin: { args: { pin: string }; result: AppUser | null };
}

export const COMMAND_NAMES = [
  "activate_product",
  "activate_supplier",
  "add_cash_movement",
  "cancel_sale",
  "close_cash_session",
  "conciliate_stock",
  "create_category",
  "create_customer",
  "create_product",
  "create_purchase_order",
  "create_sale",
  "create_supplier",
  "create_user",
  "deactivate_product",
  "delete_category",
  "delete_supplier",
  "export_reports",
  "fetch_retailer_logo",
  "fetch_suggestion_image",
  "find_product_by_barcode",
  "get_customer",
  "get_customer_account",
  "get_hourly_sales",
  "get_low_stock",
  "get_negative_stock",
  "get_open_session",
  "get_pending_payments",
  "get_product",
  "get_product_image",
  "get_purchase_order",
  "get_receivables_summary",
  "get_sale_detail",
  "get_sales_summary",
  "get_session_summary",
  "get_settings",
  "get_store",
  "get_supplier",
  "get_supplier_products",
  "get_sync_state",
  "get_today_sales",
  "get_top_products",
  "get_user",
  "link_supplier_product",
  "list_cash_sessions",
  "list_categories",
  "list_customers",
  "list_printers",
  "list_products",
  "list_purchase_orders",
  "list_sales",
  "list_suppliers",
  "list_users",
  "lookup_ean",
  "open_cash_drawer",
  "open_cash_session",
  "open_export",
  "print_cash_session_ticket",
  "print_last_ticket",
  "print_sale_ticket",
  "print_test_ticket",
  "printer_setup_create",
  "printer_setup_scan",
  "quick_create_product",
  "quick_update_price",
  "quick_update_stock",
  "record_customer_payment",
  "render_sample_ticket",
  "render_ticket_preview",
  "require_permission",
  "restore_catalog",
  "save_product_image",
  "save_store",
  "search_products",
  "server_status",
  "set_customer_active",
  "set_user_active",
  "set_user_pin",
  "sync_now",
  "unlink_supplier_product",
  "update_category",
  "update_customer",
  "update_payment_status",
  "update_product",
  "update_settings",
  "update_store",
  "update_supplier",
  "update_user",
  "users_configured",
  "verify_pin",
] as const;
