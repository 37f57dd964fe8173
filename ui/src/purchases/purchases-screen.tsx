// "Compras": what comes into the shop. Four tabs; only the chosen one's panel
// exists, so leaving a tab discards what was typed in it.
import * as React from "react";
import { PageHeader, SectionTabs } from "../shared/page-header";
import { NewPurchasePanel } from "./new-purchase-panel";
import { PurchaseHistoryPanel } from "./purchase-history-panel";
import { PendingPaymentsPanel } from "./pending-payments-panel";
import { InventoryTab } from "./inventory-tab";

export type PurchasesTab = "new" | "history" | "pending" | "inventory";

export const PURCHASES_TABS: ReadonlyArray<{ key: PurchasesTab; label: string }> = [
  { key: "new", label: "Nueva Compra" },
  { key: "history", label: "Historial" },
  { key: "pending", label: "Pagos Pendientes" },
  { key: "inventory", label: "Inventario" },
];

export function PurchasesScreen() {
  const [tab, setTab] = React.useState<PurchasesTab>("new");
  // The supplier whose orders the history shows, set from a pending payment.
  const [supplierFilter, setSupplierFilter] = React.useState<number | null>(null);

  function choose(next: PurchasesTab) {
    if (next !== "history") setSupplierFilter(null);
    setTab(next);
  }

  return (
    <div className="flex h-full flex-col" data-testid="purchases-screen">
      <PageHeader
        title="Compras"
        description="Lo que entra a la tienda: compras, pagos a proveedores e inventario."
      >
        <SectionTabs items={PURCHASES_TABS} current={tab} onChange={choose} />
      </PageHeader>
      <div className="min-h-0 flex-1" data-testid="purchases-tab" data-tab={tab}>
        {tab === "new" && <NewPurchasePanel />}
        {tab === "history" && (
          <PurchaseHistoryPanel
            supplierFilter={supplierFilter}
            onClearFilter={() => setSupplierFilter(null)}
          />
        )}
        {tab === "pending" && (
          <PendingPaymentsPanel
            onShowOrders={(id) => {
              setSupplierFilter(id === 0 ? null : id);
              setTab("history");
            }}
          />
        )}
        {tab === "inventory" && <InventoryTab />}
      </div>
    </div>
  );
}
