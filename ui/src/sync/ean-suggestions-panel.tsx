import { Store } from "lucide-react";
import { Badge } from "../shared/kit/badge";
import { Button } from "../shared/kit/button";
import { formatMoney } from "../shared/format";
import { visibleSuggestions, type EanSuggestion, type LookupEanResult } from "./ean-api";
import { RetailerChip } from "./retailer-chip";
import { SuggestionThumb } from "./suggestion-thumb";

// What the server suggests for the code in the quick product dialog, beside
// its form: the lookup's state, then one row per suggestion with its
// picture, price, origin and retailers. The dialog owns the lookup, the
// discarded names and the digit keys; the panel only draws them and reports
// a pick or a discard. Every text from the server is drawn as text.
export function EanSuggestionsPanel({
  result,
  loading,
  discarded,
  onUse,
  onDiscard,
}: {
  result: LookupEanResult;
  loading: boolean;
  discarded: ReadonlySet<string>;
  onUse: (suggestion: EanSuggestion) => void;
  onDiscard: (suggestion: EanSuggestion) => void;
}) {
  const visible = visibleSuggestions(result, discarded);
  const shown = !loading && visible.length > 0;
  return (
    <section
      data-testid="ean-suggestions"
      aria-label="Sugerencias del código"
      className="flex h-full min-h-0 flex-col gap-3"
    >
      <div className="flex items-center gap-2 pr-6">
        <h3 className="text-sm font-semibold">Sugerencias del código</h3>
        {loading && <Badge variant="secondary">Buscando…</Badge>}
        {shown && (
          <Badge variant="secondary" data-testid="suggestion-count">
            {visible.length}
          </Badge>
        )}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto pr-2">
        {loading ? (
          <Note>Consultando qué es este código…</Note>
        ) : (
          <StatusBody result={result} visible={visible} onUse={onUse} onDiscard={onDiscard} />
        )}
      </div>
      {shown && (
        <footer className="grid gap-1 text-xs text-muted-foreground">
          <p>Son precios de venta de otras tiendas, para orientarte. No son tu costo.</p>
          {visible.some((s) => s.origen === "comunidad") && (
            <p>
              Las marcadas como <strong>de otras tiendas</strong> las capturó alguien más que usa
              Kesto, no el índice de cadenas. No se identifica de qué tienda vienen ni quién las dio
              de alta.
            </p>
          )}
        </footer>
      )}
    </section>
  );
}

function Note({ children }: { children: React.ReactNode }) {
  return <p className="text-sm text-muted-foreground">{children}</p>;
}

function StatusBody({
  result,
  visible,
  onUse,
  onDiscard,
}: {
  result: LookupEanResult;
  visible: EanSuggestion[];
  onUse: (suggestion: EanSuggestion) => void;
  onDiscard: (suggestion: EanSuggestion) => void;
}) {
  switch (result.status) {
    case "idle":
      return <Note>Escanea o escribe un código para ver sugerencias.</Note>;
    case "not_global":
      return (
        <Note>
          Es un código interno de tienda (granel o peso variable), no se puede consultar. Captúralo
          a mano.
        </Note>
      );
    case "empty":
      return <Note>Nadie tiene registrado este código. Captúralo a mano.</Note>;
    case "failed":
      return <Note>{`${result.reason}. Puedes capturarlo a mano sin problema.`}</Note>;
    case "found":
      if (visible.length === 0)
        return <Note>Descartaste todas las sugerencias. Captúralo a mano.</Note>;
      return (
        <div className="grid gap-2">
          <p className="text-xs text-muted-foreground">
            Presiona el número para copiar ese producto
          </p>
          <ol className="grid gap-2">
            {visible.map((s, i) => (
              <SuggestionRow
                key={rowKey(visible, i)}
                suggestion={s}
                number={i < 9 ? i + 1 : null}
                onUse={onUse}
                onDiscard={onDiscard}
              />
            ))}
          </ol>
        </div>
      );
  }
}

// A row keeps its key (and its picture) when rows before it are discarded.
function rowKey(visible: EanSuggestion[], i: number): string {
  const name = visible[i]?.nombre ?? "";
  const before = visible.slice(0, i).filter((s) => s.nombre === name).length;
  return `${before}:${name}`;
}

// "$18.50", or "$18.50 – $21.00" when the highest is more than a cent above.
function priceText(s: EanSuggestion): string | null {
  if (s.precio_min === null) return null;
  if (s.precio_max !== null && s.precio_max - s.precio_min > 0.01)
    return `${formatMoney(s.precio_min)} – ${formatMoney(s.precio_max)}`;
  return formatMoney(s.precio_min);
}

function SuggestionRow({
  suggestion: s,
  number,
  onUse,
  onDiscard,
}: {
  suggestion: EanSuggestion;
  number: number | null;
  onUse: (suggestion: EanSuggestion) => void;
  onDiscard: (suggestion: EanSuggestion) => void;
}) {
  const price = priceText(s);
  const catalogue = s.origen === "curado" || s.origen === "comunidad";
  return (
    <li
      data-testid="suggestion-row"
      className="flex items-center gap-2 rounded-lg border p-2 transition-colors hover:border-primary"
    >
      <kbd
        aria-hidden={number === null}
        className="flex size-6 shrink-0 items-center justify-center rounded border bg-muted font-mono text-xs font-semibold data-[empty=true]:invisible"
        data-empty={number === null}
      >
        {number ?? ""}
      </kbd>
      <SuggestionThumb url={s.imagen} />
      <button
        type="button"
        title="Copiar este producto al formulario"
        className="grid min-w-0 flex-1 gap-1 text-left outline-none focus-visible:underline"
        onClick={() => onUse(s)}
      >
        <span className="truncate text-sm font-medium">{s.nombre}</span>
        <span className="flex min-w-0 flex-wrap items-center gap-x-2 gap-y-1 text-xs">
          {price && <span className="font-semibold text-primary">{price}</span>}
          {catalogue ? (
            <span className="inline-flex items-center gap-1">
              <Store className="size-3 text-muted-foreground" aria-hidden />
              <Badge variant="outline">
                {s.origen === "curado" ? "catálogo Kesto" : "de otras tiendas"}
              </Badge>
            </span>
          ) : (
            s.retailers
              .slice(0, 3)
              .map((r, i) => <RetailerChip key={r.key ?? `${r.nombre}-${i}`} retailer={r} />)
          )}
          {!s.exacto && <Badge variant="outline">aprox.</Badge>}
        </span>
      </button>
      <Button
        type="button"
        variant="ghost"
        size="icon-sm"
        title="Descartar esta sugerencia"
        aria-label="Descartar esta sugerencia"
        onClick={() => onDiscard(s)}
      >
        ✕
      </Button>
    </li>
  );
}
