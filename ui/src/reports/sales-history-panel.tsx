// "Historial": every sale of a period, 50 a page, by status and by a text
// sought in the folio or the buyer's text.
import * as React from "react";
import { Wallet } from "lucide-react";
import { Input, Label } from "../shared/kit/input";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "../shared/kit/select";
import { useRead } from "../shared/use-read";
import { localDay } from "../shared/format";
import { listSales } from "./reports-api";
import { SearchField } from "../shared/list-parts";
import { PagedList } from "./report-parts";
import { plural } from "./report-format";
import { HistorySalesTable } from "./sales-table";
import { SaleDetailDialog } from "./sale-detail-dialog";

export const HISTORY_PAGE_SIZE = 50;

type StatusChoice = "all" | "completed" | "cancelled";

const STATUS_CHOICES: ReadonlyArray<{ value: StatusChoice; label: string }> = [
  { value: "all", label: "Todas" },
  { value: "completed", label: "Completadas" },
  { value: "cancelled", label: "Canceladas" },
];

function daysAgo(days: number): string {
  return localDay(new Date(), -days);
}

export function SalesHistoryPanel() {
  const [dateFrom, setDateFrom] = React.useState(() => daysAgo(30));
  const [dateTo, setDateTo] = React.useState(() => daysAgo(0));
  const [status, setStatus] = React.useState<StatusChoice>("all");
  const [search, setSearch] = React.useState("");
  const [page, setPage] = React.useState(1);
  const [selected, setSelected] = React.useState<number | null>(null);

  // A newer filter or page makes an earlier answer stale: it must not land.
  const {
    data: result,
    error,
    reload,
  } = useRead(
    () => {
      const text = search.trim();
      return listSales({
        page,
        perPage: HISTORY_PAGE_SIZE,
        dateFrom: dateFrom === "" ? null : dateFrom,
        dateTo: dateTo === "" ? null : dateTo,
        statusFilter: status === "all" ? null : status,
        search: text === "" ? null : text,
      });
    },
    [page, dateFrom, dateTo, status, search],
    { failText: "Error al cargar ventas" },
  );

  // Any change of filter starts again from the first page.
  function filter(change: () => void) {
    change();
    setPage(1);
  }

  const pages = result ? Math.ceil(result.total / HISTORY_PAGE_SIZE) : 0;
  const count = result ? plural(result.total, "venta") : "";

  return (
    <div className="flex h-full flex-col" data-testid="sales-history">
      <div className="flex shrink-0 flex-wrap items-center gap-x-3 gap-y-2 px-6 pt-4 pb-3">
        <div className="flex items-center gap-2">
          <Label htmlFor="history-from">Desde:</Label>
          <Input
            id="history-from"
            type="date"
            className="w-[9.5rem]"
            value={dateFrom}
            onChange={(e) => filter(() => setDateFrom(e.target.value))}
          />
        </div>
        <div className="flex items-center gap-2">
          <Label htmlFor="history-to">Hasta:</Label>
          <Input
            id="history-to"
            type="date"
            className="w-[9.5rem]"
            value={dateTo}
            onChange={(e) => filter(() => setDateTo(e.target.value))}
          />
        </div>
        <Select
          value={status}
          onValueChange={(value) => filter(() => setStatus(value as StatusChoice))}
        >
          <SelectTrigger className="w-[9.5rem]" aria-label="Estado" data-testid="history-status">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {STATUS_CHOICES.map((choice) => (
              <SelectItem key={choice.value} value={choice.value}>
                {choice.label}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
        <SearchField
          className="w-60"
          placeholder="Buscar folio o cliente..."
          value={search}
          onChange={(e) => filter(() => setSearch(e.target.value))}
        />
        <span className="ml-auto text-sm text-muted-foreground" data-testid="history-count">
          {error === null && count}
        </span>
      </div>
      <PagedList
        error={error}
        failTitle="Error al cargar ventas"
        onRetry={reload}
        result={result}
        loadingRows={8}
        empty={
          <>
            <Wallet className="size-10 opacity-50" />
            <p>No se encontraron ventas</p>
          </>
        }
        count={count}
        page={page}
        pages={pages}
        onPage={setPage}
      >
        {(found) => <HistorySalesTable sales={found.items} onOpen={setSelected} />}
      </PagedList>
      <SaleDetailDialog
        saleId={selected}
        onClose={() => setSelected(null)}
        onSaleUpdated={reload}
      />
    </div>
  );
}
