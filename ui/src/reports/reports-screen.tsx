// "Reportes": the day's sales, the history, a period's summary and the cash
// cuts, one tab at a time, and the export of any period's reports.
//
// Only the chosen tab's panel exists: each starts afresh and reads again
// when its tab is chosen. The export dialog is always there, so its choices
// last while this view is shown and start again when the view is entered.
import * as React from "react";
import { Download } from "lucide-react";
import { Button } from "../shared/kit/button";
import { PageHeader, SectionTabs } from "../shared/page-header";
import { ExportDialog } from "../export/public";
import { TodaySalesPanel } from "./today-sales-panel";
import { SalesHistoryPanel } from "./sales-history-panel";
import { SalesSummaryPanel } from "./sales-summary-panel";
import { CashSessionsPanel } from "./cash-sessions-panel";

export type ReportTab = "today" | "history" | "summary" | "cash";

export const REPORT_TABS: ReadonlyArray<{ key: ReportTab; label: string }> = [
  { key: "today", label: "Ventas del dia" },
  { key: "history", label: "Historial" },
  { key: "summary", label: "Resumen" },
  { key: "cash", label: "Cortes de caja" },
];

function Panel({ tab }: { tab: ReportTab }) {
  switch (tab) {
    case "today":
      return <TodaySalesPanel />;
    case "history":
      return <SalesHistoryPanel />;
    case "summary":
      return <SalesSummaryPanel />;
    case "cash":
      return <CashSessionsPanel />;
  }
}

export function ReportsScreen() {
  const [tab, setTab] = React.useState<ReportTab>("today");
  const [exportOpen, setExportOpen] = React.useState(false);
  return (
    <div className="flex h-full flex-col" data-testid="reports-screen" data-tab={tab}>
      <PageHeader
        title="Reportes"
        description="Ventas, cortes de caja y resúmenes por periodo."
        actions={
          <Button variant="outline" size="sm" onClick={() => setExportOpen(true)}>
            <Download /> Exportar
          </Button>
        }
      >
        <SectionTabs items={REPORT_TABS} current={tab} onChange={setTab} />
      </PageHeader>
      <div className="min-h-0 flex-1">
        <Panel key={tab} tab={tab} />
      </div>
      <ExportDialog open={exportOpen} onOpenChange={setExportOpen} />
    </div>
  );
}
