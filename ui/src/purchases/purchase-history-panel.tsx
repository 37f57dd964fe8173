// "Historial": past purchase orders, newest first, fifty to a page, for all
// suppliers or one.
import * as React from "react";
import { Box } from "lucide-react";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "../shared/kit/select";
import { TableBody, TableCell, TableHead, TableHeader, TableRow } from "../shared/kit/table";
import { formatMoney } from "../shared/format";
import { EmptyList, ListTable, Pager, RowsLoading } from "../shared/list-parts";
import { useRead } from "../shared/use-read";
import { listSuppliers, type SupplierListItem } from "../suppliers/public";
import { listPurchaseOrders } from "./purchases-api";
import { StatusBadge, counted, shortDate, supplierText } from "./purchase-labels";
import { PurchaseOrderDialog } from "./purchase-order-dialog";

export const HISTORY_PAGE_SIZE = 50;
const ALL = "all";

export function PurchaseHistoryPanel({
  supplierFilter,
  onClearFilter,
}: {
  // A supplier whose orders to show, handed over by the pending payments.
  supplierFilter: number | null;
  onClearFilter: () => void;
}) {
  const [filter, setFilter] = React.useState<string>(supplierFilter ? String(supplierFilter) : ALL);
  const [page, setPage] = React.useState(1);
  const [openId, setOpenId] = React.useState<number | null>(null);
  const { data: suppliers } = useRead(() => listSuppliers(), [], {
    initial: [] as SupplierListItem[],
  });

  React.useEffect(() => {
    setFilter(supplierFilter ? String(supplierFilter) : ALL);
    setPage(1);
  }, [supplierFilter]);

  const {
    data: result,
    loading,
    reload,
  } = useRead(
    () => listPurchaseOrders(page, HISTORY_PAGE_SIZE, filter === ALL ? null : Number(filter)),
    [page, filter],
    { failText: "Error al cargar ordenes" },
  );

  function changeFilter(next: string) {
    setFilter(next);
    setPage(1);
    if (next === ALL) onClearFilter();
  }

  const filterLabel =
    filter === ALL
      ? "Todos los proveedores"
      : (suppliers.find((s) => String(s.id) === filter)?.name ?? "Proveedor");
  const pages = result ? Math.ceil(result.total / HISTORY_PAGE_SIZE) : 0;
  const rows = result?.items ?? [];

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="purchase-history">
      <div className="flex items-center gap-3 border-b bg-white px-4 py-2">
        <Select value={filter} onValueChange={changeFilter}>
          <SelectTrigger className="w-72" aria-label="Proveedor">
            <SelectValue>
              <span className="block truncate">{filterLabel}</span>
            </SelectValue>
          </SelectTrigger>
          <SelectContent className="max-w-[min(32rem,calc(100vw-2rem))]">
            <SelectItem value={ALL}>Todos los proveedores</SelectItem>
            {suppliers.map((s) => (
              <SelectItem key={s.id} value={String(s.id)}>
                <span className="block truncate">{s.name}</span>
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
        {result && (
          <span className="ml-auto text-sm text-muted-foreground" data-testid="history-count">
            {counted(result.total, "orden", "ordenes")}
          </span>
        )}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-4">
        {loading && !result ? (
          <RowsLoading rows={8} rowClassName="h-9" />
        ) : rows.length === 0 ? (
          <EmptyList>
            <Box className="size-10 opacity-40" />
            <p>No hay ordenes de compra</p>
          </EmptyList>
        ) : (
          <ListTable className="table-fixed">
            <TableHeader>
              <TableRow>
                <TableHead className="w-32">Fecha</TableHead>
                <TableHead>Proveedor</TableHead>
                <TableHead className="w-24 text-right">Articulos</TableHead>
                <TableHead className="w-32 text-right">Total</TableHead>
                <TableHead className="w-32 text-right">Pagado</TableHead>
                <TableHead className="w-28">Estado</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {rows.map((o) => (
                <TableRow
                  key={o.id}
                  data-order={o.id}
                  className="cursor-pointer"
                  onClick={() => setOpenId(o.id)}
                >
                  <TableCell>{shortDate(o.order_date)}</TableCell>
                  <TableCell className="truncate" title={supplierText(o.supplier_name)}>
                    {supplierText(o.supplier_name)}
                  </TableCell>
                  <TableCell className="text-right tabular-nums">{o.item_count}</TableCell>
                  <TableCell className="truncate text-right tabular-nums">
                    {formatMoney(o.total_amount)}
                  </TableCell>
                  <TableCell className="truncate text-right tabular-nums">
                    {formatMoney(o.amount_paid)}
                  </TableCell>
                  <TableCell>
                    <StatusBadge status={o.payment_status} />
                  </TableCell>
                </TableRow>
              ))}
            </TableBody>
          </ListTable>
        )}
      </div>
      {pages > 1 && result && (
        <Pager
          count={counted(result.total, "orden", "ordenes")}
          page={page}
          pages={pages}
          onPage={setPage}
        />
      )}
      <PurchaseOrderDialog orderId={openId} onClose={() => setOpenId(null)} onPaid={reload} />
    </div>
  );
}
