// The printing subsystem's calls: the set-up's scan and queue creation, the
// system's printers, the test print, the drawer and the previews.
import { invoke } from "../shared/invoke";
import type { PrinterPort, PrinterScanResult, SystemPrinter } from "../shared/wire.gen";

export type { PrinterPort, PrinterScanResult, SystemPrinter };

export const scanPrinters = () => invoke("printer_setup_scan");
export const createPrintQueue = (name: string, port: string) =>
  invoke("printer_setup_create", { name, port });
export const listPrinters = () => invoke("list_printers");
export const printTestTicket = () => invoke("print_test_ticket");
export const openCashDrawer = () => invoke("open_cash_drawer");
export const renderSampleTicket = (header: string | null, footer: string | null, width: number) =>
  invoke("render_sample_ticket", { header, footer, width });

// The newest sale's ticket as text, whatever the sale's status; null when
// there is no sale yet.
export async function lastTicketPreview(): Promise<string | null> {
  const page = await invoke("list_sales", {
    page: 1,
    perPage: 1,
    dateFrom: null,
    dateTo: null,
    statusFilter: null,
    search: null,
  });
  const sale = page.items[0];
  if (!sale) return null;
  return invoke("render_ticket_preview", { saleId: sale.id });
}
