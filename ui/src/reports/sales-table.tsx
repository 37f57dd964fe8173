// The rows of a list of sales, as the day's list and the history show them.
// A row opens the sale; a cancelled sale's total is struck through, since it
// no longer counts.
import { TableBody, TableCell, TableHead, TableHeader, TableRow } from "../shared/kit/table";
import { ListTable } from "../shared/list-parts";
import { VirtualTableBody } from "../shared/virtual-rows";
import { formatMoney } from "../shared/format";
import { cn } from "../shared/utils";
import type { Sale } from "./reports-api";
import { SaleStatusBadge } from "./report-parts";
import {
  isCompleted,
  listMethodLabel,
  saleListName,
  shortDateOrRaw,
  timeOrEmpty,
  timeOrRaw,
} from "./report-format";

export function SaleTotal({ sale }: { sale: Sale }) {
  return (
    <span
      className={cn("tabular-nums", !isCompleted(sale) && "text-muted-foreground line-through")}
    >
      {formatMoney(sale.total)}
    </span>
  );
}

// Today's sales: the time is enough. A busy day holds thousands, drawn only
// where their box (marked ROWS_SCROLLER) shows them.
export function TodaySalesTable({
  sales,
  onOpen,
  layoutKey,
}: {
  sales: Sale[];
  onOpen: (id: number) => void;
  // Changes when what stands above the table in its box does.
  layoutKey?: unknown;
}) {
  return (
    <ListTable>
      <TableHeader>
        <TableRow>
          <TableHead>Hora</TableHead>
          <TableHead>Folio</TableHead>
          <TableHead className="text-right">Articulos</TableHead>
          <TableHead className="text-right">Total</TableHead>
          <TableHead>Metodo</TableHead>
          <TableHead>Estado</TableHead>
        </TableRow>
      </TableHeader>
      <VirtualTableBody
        rows={sales}
        columns={6}
        layoutKey={layoutKey}
        renderRow={(sale, { index, ref }) => (
          <TableRow
            key={sale.id}
            ref={ref}
            data-index={index}
            data-sale={sale.id}
            className="cursor-pointer"
            onClick={() => onOpen(sale.id)}
          >
            <TableCell className="tabular-nums">{timeOrRaw(sale.created_at)}</TableCell>
            <TableCell className="font-medium tabular-nums">{saleListName(sale)}</TableCell>
            <TableCell className="text-right tabular-nums">{sale.items.length}</TableCell>
            <TableCell className="text-right">
              <SaleTotal sale={sale} />
            </TableCell>
            <TableCell>{listMethodLabel(sale.payment_method)}</TableCell>
            <TableCell>
              <SaleStatusBadge status={sale.status} />
            </TableCell>
          </TableRow>
        )}
      />
    </ListTable>
  );
}

// The history: date and time apart, and the buyer's text as typed at the
// sale (a long one is cut, whole in its tooltip and in the sale's dialog).
export function HistorySalesTable({
  sales,
  onOpen,
}: {
  sales: Sale[];
  onOpen: (id: number) => void;
}) {
  return (
    <ListTable className="table-fixed">
      <colgroup>
        <col className="w-[7.5rem]" />
        <col className="w-[4.5rem]" />
        <col className="w-[10.5rem]" />
        <col />
        <col className="w-[3.5rem]" />
        <col className="w-[6.5rem]" />
        <col className="w-[6rem]" />
        <col className="w-[7rem]" />
      </colgroup>
      <TableHeader>
        <TableRow>
          <TableHead>Fecha</TableHead>
          <TableHead>Hora</TableHead>
          <TableHead>Folio</TableHead>
          <TableHead>Cliente</TableHead>
          <TableHead className="text-right">Arts.</TableHead>
          <TableHead className="text-right">Total</TableHead>
          <TableHead>Metodo</TableHead>
          <TableHead>Estado</TableHead>
        </TableRow>
      </TableHeader>
      <TableBody>
        {sales.map((sale) => (
          <TableRow
            key={sale.id}
            data-sale={sale.id}
            className="cursor-pointer"
            onClick={() => onOpen(sale.id)}
          >
            <TableCell className="truncate">{shortDateOrRaw(sale.created_at)}</TableCell>
            <TableCell className="tabular-nums">{timeOrEmpty(sale.created_at)}</TableCell>
            <TableCell className="truncate font-medium tabular-nums" title={saleListName(sale)}>
              {saleListName(sale)}
            </TableCell>
            <TableCell
              className="truncate"
              data-slot="sale-customer"
              title={sale.customer_info ?? undefined}
            >
              {sale.customer_info ?? "—"}
            </TableCell>
            <TableCell className="text-right tabular-nums">{sale.items.length}</TableCell>
            <TableCell className="truncate text-right">
              <SaleTotal sale={sale} />
            </TableCell>
            <TableCell className="truncate">{listMethodLabel(sale.payment_method)}</TableCell>
            <TableCell>
              <SaleStatusBadge status={sale.status} />
            </TableCell>
          </TableRow>
        ))}
      </TableBody>
    </ListTable>
  );
}
