// One cash cut: who, how long, what was expected and counted, the cash put
// in and taken out, and its ticket printed again.
import { Printer } from "lucide-react";
import { Badge } from "../shared/kit/badge";
import { Button } from "../shared/kit/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "../shared/kit/dialog";
import { Separator } from "../shared/kit/separator";
import { Table, TableCell, TableHead, TableHeader, TableRow } from "../shared/kit/table";
import { ROWS_SCROLLER, VirtualTableBody } from "../shared/virtual-rows";
import { formatMoney } from "../shared/format";
import { cn } from "../shared/utils";
import { getSessionSummary, printCashSessionTicket, type SessionSummary } from "./reports-api";
import { DetailBody, useDetail, usePrintAgain } from "./detail-loading";
import {
  TONE_CLASS,
  longDateTimeOrRaw,
  sessionDuration,
  signedDifference,
  timeOrRaw,
} from "./report-format";

export function CashSessionDetailDialog({
  sessionId,
  onClose,
}: {
  sessionId: number | null;
  onClose: () => void;
}) {
  const detail = useDetail(sessionId, getSessionSummary, "Error al cargar detalle del corte");
  const { printing, print } = usePrintAgain("Corte enviado a la impresora");

  const summary = detail.value;
  const session = summary?.session ?? null;

  return (
    <Dialog open={sessionId !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent
        className="max-h-[calc(100vh-2rem)] overflow-y-auto sm:max-w-xl"
        data-testid="cash-session-detail"
      >
        <DialogHeader>
          <DialogTitle className={session ? "flex items-center gap-2" : "sr-only"}>
            {session ? (
              <>
                Corte de caja #{session.id}
                {session.status === "closed" ? (
                  <Badge className="bg-emerald-600">Cerrado</Badge>
                ) : (
                  <Badge className="bg-amber-500">Abierto</Badge>
                )}
              </>
            ) : (
              "Corte de caja"
            )}
          </DialogTitle>
          <DialogDescription className="sr-only">Detalle del corte de caja</DialogDescription>
        </DialogHeader>
        <DetailBody detail={detail} failTitle="Error al cargar detalle del corte">
          {(summary) => (
            <SessionBody
              summary={summary}
              printing={printing}
              onPrint={() => void print(() => printCashSessionTicket(summary.session.id))}
            />
          )}
        </DetailBody>
      </DialogContent>
    </Dialog>
  );
}

function Row({
  label,
  value,
  className,
  testId,
}: {
  label: string;
  value: string;
  className?: string;
  testId?: string;
}) {
  return (
    <div className={cn("flex justify-between gap-4", className)} data-testid={testId}>
      <span>{label}</span>
      <span className="tabular-nums">{value}</span>
    </div>
  );
}

function SessionBody({
  summary,
  printing,
  onPrint,
}: {
  summary: SessionSummary;
  printing: boolean;
  onPrint: () => void;
}) {
  const s = summary.session;
  const diff = signedDifference(s.difference);
  return (
    <>
      <div className="grid grid-cols-2 gap-x-6 gap-y-1 text-sm">
        <div className="min-w-0 [overflow-wrap:anywhere]">
          <span className="text-muted-foreground">Cajero:</span> {s.cashier_name}
        </div>
        <div>
          <span className="text-muted-foreground">Duracion:</span>{" "}
          <span data-testid="session-duration">{sessionDuration(s.opened_at, s.closed_at)}</span>
        </div>
        <div>
          <span className="text-muted-foreground">Apertura:</span> {longDateTimeOrRaw(s.opened_at)}
        </div>
        <div>
          <span className="text-muted-foreground">Cierre:</span>{" "}
          {s.closed_at === null ? "—" : longDateTimeOrRaw(s.closed_at)}
        </div>
      </div>
      <section className="grid gap-1 rounded-lg border p-4 text-sm" data-testid="session-amounts">
        <h3 className="mb-1 font-semibold">Resumen de montos</h3>
        <Row label="Monto de apertura:" value={formatMoney(s.opening_amount)} />
        <Row
          label="Ventas en efectivo:"
          value={`+${formatMoney(summary.total_sales_cash)}`}
          className="text-emerald-600"
        />
        {summary.total_entries > 0 && (
          <Row
            label="Entradas de efectivo:"
            value={`+${formatMoney(summary.total_entries)}`}
            className="text-emerald-600"
          />
        )}
        {summary.total_withdrawals > 0 && (
          <Row
            label="Retiros de efectivo:"
            value={`-${formatMoney(summary.total_withdrawals)}`}
            className="text-red-600"
          />
        )}
        <Separator className="my-1" />
        {s.expected_amount !== null && (
          <Row label="Monto esperado:" value={formatMoney(s.expected_amount)} />
        )}
        {s.closing_amount !== null && (
          <Row label="Monto de cierre real:" value={formatMoney(s.closing_amount)} />
        )}
        {s.difference !== null && (
          <Row
            label="Diferencia:"
            value={diff.text}
            className={cn("font-bold", TONE_CLASS[diff.tone])}
            testId="session-difference"
          />
        )}
        {(diff.tone === "positive" || diff.tone === "negative") && (
          <p
            data-testid="session-difference-note"
            className={cn(
              "mt-2 rounded-md p-2",
              diff.tone === "positive"
                ? "bg-emerald-50 text-emerald-700"
                : "bg-red-50 text-red-700",
            )}
          >
            {diff.tone === "positive"
              ? "Hay mas efectivo del esperado en caja (sobrante)."
              : "Hay menos efectivo del esperado en caja (faltante)."}
          </p>
        )}
      </section>
      {s.notes && (
        <>
          <Separator />
          <div className="grid gap-1 text-sm">
            <h3 className="font-semibold">Notas del cierre</h3>
            <p className="whitespace-pre-wrap [overflow-wrap:anywhere]">{s.notes}</p>
          </div>
        </>
      )}
      {summary.movements.length > 0 && (
        <>
          <Separator />
          <div className="grid gap-2">
            <h3 className="text-sm font-semibold">Movimientos ({summary.movements.length})</h3>
            <div {...ROWS_SCROLLER} className="max-h-72 overflow-y-auto rounded-md border">
              <Table>
                <TableHeader>
                  <TableRow>
                    <TableHead>Tipo</TableHead>
                    <TableHead className="text-right">Monto</TableHead>
                    <TableHead>Razon</TableHead>
                    <TableHead>Hora</TableHead>
                  </TableRow>
                </TableHeader>
                <VirtualTableBody
                  rows={summary.movements}
                  columns={4}
                  renderRow={(m, { index, ref }) => {
                    const entry = m.movement_type === "entry";
                    return (
                      <TableRow
                        key={m.id ?? `m${index}`}
                        ref={ref}
                        data-index={index}
                        data-movement={m.movement_type}
                      >
                        <TableCell>
                          {entry ? (
                            <Badge className="bg-emerald-600">Entrada</Badge>
                          ) : (
                            <Badge variant="destructive">Retiro</Badge>
                          )}
                        </TableCell>
                        <TableCell
                          className={cn(
                            "text-right tabular-nums",
                            entry ? "text-emerald-600" : "text-red-600",
                          )}
                        >
                          {entry ? "+" : "-"}
                          {formatMoney(Math.abs(m.amount))}
                        </TableCell>
                        <TableCell className="whitespace-normal [overflow-wrap:anywhere]">
                          {m.reason || "—"}
                        </TableCell>
                        <TableCell className="tabular-nums">
                          {m.created_at ? timeOrRaw(m.created_at) : "—"}
                        </TableCell>
                      </TableRow>
                    );
                  }}
                />
              </Table>
            </div>
          </div>
        </>
      )}
      <div className="flex justify-end">
        <Button variant="outline" onClick={onPrint} disabled={printing}>
          <Printer /> {printing ? "Imprimiendo..." : "Imprimir corte"}
        </Button>
      </div>
    </>
  );
}
