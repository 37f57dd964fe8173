// The header's pill: whether the maker's server answers, and on a click the
// details and a button to ask again. Selling never depends on it.
//
// What the server (or the HTTP client) says arrives as plain text and is
// shown as text: React escapes it, and nothing here may render it as markup.
// Such a text may be long and without blanks, so it wraps anywhere and the
// technical note is cut after a few lines, whole in its tooltip.
import { Button } from "../shared/kit/button";
import { Popover, PopoverContent, PopoverTrigger } from "../shared/kit/popover";
import { formatTimeWithSeconds } from "../shared/format";
import { cn } from "../shared/utils";
import {
  CONNECTION_LABEL,
  connectionOf,
  useServerStatus,
  type Connection,
  type ServerStatusView,
} from "./server-status";

const PILL_TOOLTIP = "Conexión con el servidor de Kesto: clic para ver el detalle";
const ONLINE_NOTE = "El respaldo y las sugerencias de productos están funcionando.";
const DOWN_NOTE =
  "Puedes seguir cobrando; las sugerencias de productos y el respaldo esperan a que vuelva la conexión.";
const CONNECTING_NOTE = "Preguntando al servidor de Kesto…";

const PILL_STYLE: Record<Connection, string> = {
  online: "border-emerald-200 bg-emerald-50 text-emerald-700 hover:bg-emerald-100",
  down: "border-red-200 bg-red-50 text-red-700 hover:bg-red-100",
  connecting: "border-border bg-muted text-muted-foreground hover:bg-accent",
};

const DOT_STYLE: Record<Connection, string> = {
  online: "bg-emerald-500",
  down: "bg-red-500",
  connecting: "bg-muted-foreground/40",
};

// "14:03:05": the checks are seconds apart, so the seconds count.
function checkedAt(date: Date | null): string {
  if (!date) return "—";
  return formatTimeWithSeconds(date);
}

function Dot({ connection, checking }: { connection: Connection; checking: boolean }) {
  return (
    <span
      aria-hidden="true"
      data-testid="server-status-dot"
      className={cn(
        "size-2.5 shrink-0 rounded-full",
        DOT_STYLE[connection],
        checking && "animate-pulse",
      )}
    />
  );
}

export function ServerStatusIndicator() {
  const view = useServerStatus();
  const connection = connectionOf(view.status);
  const label = CONNECTION_LABEL[connection];
  return (
    <Popover onOpenChange={(open) => open && view.detailsOpened()}>
      <PopoverTrigger asChild>
        <button
          type="button"
          data-testid="server-status"
          data-connection={connection}
          title={PILL_TOOLTIP}
          aria-label={`${label}. Ver el detalle de la conexión`}
          className={cn(
            "flex h-7 shrink-0 items-center gap-2 rounded-full border px-2.5 text-xs font-medium transition-colors outline-none focus-visible:ring-[3px] focus-visible:ring-ring",
            PILL_STYLE[connection],
          )}
        >
          <Dot connection={connection} checking={view.checking} />
          {/* The label only from 80rem (1280 px) on; at 1024 px the dot alone. */}
          <span className="hidden xl:inline" data-testid="server-status-label">
            {label}
          </span>
        </button>
      </PopoverTrigger>
      <PopoverContent align="end" className="w-80 space-y-3" data-testid="server-status-details">
        <StatusDetails view={view} connection={connection} />
      </PopoverContent>
    </Popover>
  );
}

function StatusDetails({ view, connection }: { view: ServerStatusView; connection: Connection }) {
  const { status, checking } = view;
  return (
    <>
      <div className="flex items-center gap-2">
        <Dot connection={connection} checking={checking} />
        <h3 className="text-sm font-semibold" data-testid="server-status-title">
          {checking && !status ? "Comprobando…" : CONNECTION_LABEL[connection]}
        </h3>
      </div>
      <p className="text-sm [overflow-wrap:anywhere]" data-testid="server-status-note">
        {connection === "online" && <span className="text-muted-foreground">{ONLINE_NOTE}</span>}
        {connection === "down" && status && (
          <>
            <span className="text-red-600">{status.detail}.</span>{" "}
            <span className="text-muted-foreground">{DOWN_NOTE}</span>
          </>
        )}
        {connection === "connecting" && (
          <span className="text-muted-foreground">{CONNECTING_NOTE}</span>
        )}
      </p>
      {status && (
        <dl className="grid grid-cols-[auto_minmax(0,1fr)] gap-x-3 gap-y-1 text-xs">
          <dt className="text-muted-foreground">Servidor</dt>
          <dd className="truncate font-medium" title={status.url} data-testid="server-status-host">
            {status.host || "—"}
          </dd>
          {connection === "online" && (
            <>
              <dt className="text-muted-foreground">Respuesta</dt>
              <dd data-testid="server-status-latency">{status.latency_ms} ms</dd>
            </>
          )}
          <dt className="text-muted-foreground">Revisado</dt>
          <dd className="tabular-nums">{checkedAt(view.finishedAt)}</dd>
          {status.technical !== "" && (
            <>
              <dt className="text-muted-foreground">Error</dt>
              <dd
                className="line-clamp-6 font-mono text-[11px] [overflow-wrap:anywhere]"
                title={status.technical}
                data-testid="server-status-technical"
              >
                {status.technical}
              </dd>
            </>
          )}
        </dl>
      )}
      <Button size="sm" variant="outline" disabled={checking} onClick={view.checkNow}>
        {checking ? "Comprobando…" : "Comprobar ahora"}
      </Button>
    </>
  );
}
