// "Cortes de caja": the registers opened and closed, newest first, 50 a page.
import * as React from "react";
import { CreditCard } from "lucide-react";
import { TableBody, TableCell, TableHead, TableHeader, TableRow } from "../shared/kit/table";
import { ListTable } from "../shared/list-parts";
import { useRead } from "../shared/use-read";
import { formatMoney } from "../shared/format";
import { cn } from "../shared/utils";
import { listCashSessions } from "./reports-api";
import { PagedList } from "./report-parts";
import { TONE_CLASS, plural, shortDateTimeOrRaw, signedDifference } from "./report-format";
import { CashSessionDetailDialog } from "./cash-session-detail-dialog";

export const SESSIONS_PAGE_SIZE = 50;

export function CashSessionsPanel() {
  const [page, setPage] = React.useState(1);
  const [selected, setSelected] = React.useState<number | null>(null);

  const {
    data: result,
    error,
    reload,
  } = useRead(() => listCashSessions(page, SESSIONS_PAGE_SIZE), [page], {
    failText: "Error al cargar cortes de caja",
  });

  const pages = result ? Math.ceil(result.total / SESSIONS_PAGE_SIZE) : 0;
  const count = result ? plural(result.total, "corte") : "";

  return (
    <div className="flex h-full flex-col" data-testid="cash-sessions">
      <div className="flex shrink-0 items-center justify-between gap-4 px-6 pt-4 pb-3">
        <h2 className="text-lg font-semibold">Historial de cortes de caja</h2>
        <span className="text-sm text-muted-foreground" data-testid="sessions-count">
          {error === null && count}
        </span>
      </div>
      <PagedList
        error={error}
        failTitle="Error al cargar cortes de caja"
        onRetry={reload}
        result={result}
        loadingRows={6}
        empty={
          <>
            <CreditCard className="size-10 opacity-50" />
            <p>No hay cortes de caja registrados</p>
          </>
        }
        count={count}
        page={page}
        pages={pages}
        onPage={setPage}
      >
        {(found) => (
          <ListTable className="table-fixed">
            <colgroup>
              <col className="w-[8.5rem]" />
              <col className="w-[8.5rem]" />
              <col />
              <col className="w-[6.5rem]" />
              <col className="w-[6.5rem]" />
              <col className="w-[6.5rem]" />
              <col className="w-[6.5rem]" />
              <col className="w-[6.5rem]" />
            </colgroup>
            <TableHeader>
              <TableRow>
                <TableHead>Apertura</TableHead>
                <TableHead title="Fecha de cierre">Cierre</TableHead>
                <TableHead>Cajero</TableHead>
                <TableHead className="text-right">Inicio</TableHead>
                <TableHead className="text-right">Ventas</TableHead>
                <TableHead className="text-right">Esperado</TableHead>
                <TableHead className="text-right" title="Efectivo contado al cierre">
                  Cierre
                </TableHead>
                <TableHead className="text-right">Diferencia</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {found.items.map((s) => {
                const diff = signedDifference(s.difference);
                return (
                  <TableRow
                    key={s.id}
                    data-session={s.id}
                    className="cursor-pointer"
                    onClick={() => setSelected(s.id)}
                  >
                    <TableCell className="truncate">{shortDateTimeOrRaw(s.opened_at)}</TableCell>
                    <TableCell className="truncate">
                      {s.closed_at === null ? "—" : shortDateTimeOrRaw(s.closed_at)}
                    </TableCell>
                    <TableCell className="truncate" title={s.cashier_name || undefined}>
                      {s.cashier_name || "—"}
                    </TableCell>
                    <TableCell className="truncate text-right tabular-nums">
                      {formatMoney(s.opening_amount)}
                    </TableCell>
                    <TableCell className="truncate text-right tabular-nums">
                      {formatMoney(s.total_sales)}
                    </TableCell>
                    <TableCell className="truncate text-right tabular-nums">
                      {s.expected_amount === null ? "—" : formatMoney(s.expected_amount)}
                    </TableCell>
                    <TableCell className="truncate text-right tabular-nums">
                      {s.closing_amount === null ? "—" : formatMoney(s.closing_amount)}
                    </TableCell>
                    <TableCell
                      data-slot="difference"
                      className={cn("truncate text-right tabular-nums", TONE_CLASS[diff.tone])}
                    >
                      {diff.text}
                    </TableCell>
                  </TableRow>
                );
              })}
            </TableBody>
          </ListTable>
        )}
      </PagedList>
      <CashSessionDetailDialog sessionId={selected} onClose={() => setSelected(null)} />
    </div>
  );
}
